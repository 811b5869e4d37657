// The TCP side: one client at a time, each command answered with the adapter's pacing and
// the faults the options ask for (latency, pieces, junk, endless replies, dropped links).
#pragma once

#include "tools/elm327-sim/CommandLog.h"
#include "tools/elm327-sim/Elm327Adapter.h"
#include "tools/elm327-sim/Options.h"

namespace elmsim {

// SIGINT and SIGTERM end the server cleanly; SIGPIPE is ignored.
void installStopHandlers();
bool stopRequested();

// Serves one connected client on the socket fd until it leaves, the options drop the
// link, or a stop signal came. The caller closes fd.
void serveClient(int fd, const SimOptions& options, Elm327Adapter& adapter, CommandLog& log);

class Server {
 public:
  Server(const SimOptions& options, Elm327Adapter& adapter, CommandLog& log);
  // Listens, prints "listening on ADDRESS:PORT" to stdout and serves clients until stopped.
  // Throws std::runtime_error when it cannot listen.
  void run();

 private:
  int listen();

  const SimOptions& _options;
  Elm327Adapter& _adapter;
  CommandLog& _log;
};

}  // namespace elmsim
