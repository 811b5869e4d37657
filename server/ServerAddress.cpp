#include "server/ServerAddress.h"

#include <mutex>

#include "app/BuiltInServer.h"
#include "app/SettingsManager.h"

namespace serveraddress {
namespace {
std::mutex g_lock;  // workers read it from their threads
OptionalText g_oneOff;
}  // namespace

void setOneOffServerURL(const OptionalText& url) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_oneOff = url && !url->empty() ? url : std::nullopt;
}

std::string configuredServerURL() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_oneOff) return *g_oneOff;
  }
  OptionalText stored = SettingsManager::defaultManager().serverURL();
  return stored && !stored->empty() ? *stored : builtInAPIBaseURL();
}

OptionalText configuredServerCAFile() {
  OptionalText stored = SettingsManager::defaultManager().serverCAFile();
  return stored && !stored->empty() ? stored : std::nullopt;
}

}  // namespace serveraddress
