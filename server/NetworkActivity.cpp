#include "server/NetworkActivity.h"

#include <atomic>

// The one place where the server layer reaches the indicator.
namespace {
std::atomic<int> g_activeRequests{0};
}

void networkActivityBegan() { g_activeRequests.fetch_add(1); }
void networkActivityEnded() { g_activeRequests.fetch_sub(1); }
int networkActivityCount() { return g_activeRequests.load(); }
