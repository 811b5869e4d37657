// What the server commands (account, sync, download-cars) share: the --server
// option, which points the settings at another server for one run, and running
// the main loop until an exchange with the server has ended.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/SettingsManager.h"
#include "platform/RunLoop.h"
#include "server/HttpMessage.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace cli {

// Sets the server URL for the life of the object and puts the old one back after.
class ServerOverride {
 public:
  explicit ServerOverride(const std::optional<std::string>& url) : _active(url.has_value()) {
    if (!_active) return;
    _previous = SettingsManager::defaultManager().serverURL();
    SettingsManager::defaultManager().setServerURL(url);
  }
  ~ServerOverride() {
    if (_active) SettingsManager::defaultManager().setServerURL(_previous);
  }
  ServerOverride(const ServerOverride&) = delete;
  ServerOverride& operator=(const ServerOverride&) = delete;

 private:
  bool _active;
  std::optional<std::string> _previous;
};

// The error text for a --server value that cannot be used, or none.
inline std::optional<std::string> serverOptionError(const std::optional<std::string>& url) {
  if (url && !isHttpsURL(*url)) return "--server must be an https URL; refusing " + urlForLog(*url);
  return std::nullopt;
}

// Runs the main loop until done() holds; a stop request calls stop() once and
// keeps running until done() holds (cancelled exchanges end at once).
inline void runUntilDone(const std::function<bool()>& done, const std::function<void()>& stop) {
  installStopHandlers();
  bool stopped = false;
  while (!done()) {
    mainRunLoop().runUntil([&] { return done() || (stopRequested() && !stopped); }, std::chrono::milliseconds(200));
    if (stopRequested() && !stopped) {
      stopped = true;
      stop();
    }
  }
}

}  // namespace cli
