// The serial side: the same adapter on a pseudo-terminal, as a USB cable or a Bluetooth
// line presents it. The client opens the terminal's other end (/dev/pts/N).
#pragma once

#include "tools/elm327-sim/CommandLog.h"
#include "tools/elm327-sim/Elm327Adapter.h"
#include "tools/elm327-sim/Options.h"

namespace elmsim {

class PtyServer {
 public:
  PtyServer(const SimOptions& options, Elm327Adapter& adapter, CommandLog& log);
  // Opens the terminal, prints "listening on /dev/pts/N" to stdout and serves it until
  // stopped, or until the options drop the link (the terminal then goes away, as an
  // unplugged cable does). Throws std::runtime_error when no terminal can be had.
  void run();

 private:
  const SimOptions& _options;
  Elm327Adapter& _adapter;
  CommandLog& _log;
};

}  // namespace elmsim
