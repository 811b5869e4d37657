// What the server commands (account, sync, download-cars) share: the --server
// option, which points this run (and only it: the settings are never touched) at
// another server, and running the main loop until an exchange with the server has
// ended or the user stops it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/RunLoop.h"
#include "server/HttpMessage.h"
#include "server/ServerAddress.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace cli {

// Starts a server command: checks the --server value and, when there is one, sends
// this run's requests there; from now on SIGINT and SIGTERM are stop requests. The
// error text for a --server value that cannot be used, or none.
inline std::optional<std::string> beginServerCommand(const std::optional<std::string>& url) {
  if (url && !isHttpsURL(*url)) return "--server must be an https URL; refusing " + urlForLog(*url);
  serveraddress::setOneOffServerURL(url);
  installStopHandlers();
  return std::nullopt;
}

// What a server command prints and returns when SIGINT or SIGTERM stopped it.
inline int interrupted() { return fail("interrupted", interruptedStatus()); }

// Runs the main loop until done() holds; a stop request calls stop() once and
// keeps running until done() holds (a cancelled exchange ends within a second).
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
