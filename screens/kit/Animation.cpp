#include "screens/kit/Animation.h"

#include <atomic>

namespace {
std::atomic<bool> g_animations{true};
}

bool animationsEnabled() { return g_animations.load(); }
void setAnimationsEnabled(bool enabled) { g_animations.store(enabled); }
