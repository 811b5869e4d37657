// The adapter's command interpreter: AT settings, the protocol search, and OBD requests
// turned into the text lines a real ELM327 prints. Pacing and faults of the link are the
// server's business; this class only decides what the answer is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/elm327-sim/ModelClock.h"
#include "tools/elm327-sim/Options.h"
#include "tools/simcar/SimulatedCar.h"

namespace elmsim {

struct Reply {
  std::vector<std::string> searchLines;  // printed at once, before the search delay
  std::vector<std::string> lines;        // the answer proper
  std::vector<std::string> pendingLines; // "7F 01 78" ahead of it, with --pending-prompt
  bool isObdRequest = false;             // may take time and be interrupted ("STOPPED")
  bool isReset = false;
  int units = 0;                         // control-unit messages in the answer
  int busDelayMs = 0;                    // the bus's and the adapter's time before the answer
};

class Elm327Adapter {
 public:
  Elm327Adapter(simcar::SimulatedCar& car, const SimOptions& options);

  Reply handle(const std::string& rawCommand);
  bool echo() const { return _echo; }
  // The line end after the index-th line of a reply (echo included): "\r" or "\r\n".
  const char* lineEnd(std::size_t index) const;

 private:
  void reset();
  Reply handleAt(const std::string& command);
  Reply handleObd(const std::string& command);
  Reply serviceReply(const simcar::ByteList& request);
  // The first request after a reset looks for the car's protocol; false: no car there.
  bool connectBus(Reply& reply);
  std::string protocolNumberText() const;
  void appendMessage(Reply& reply, std::uint32_t sender, const simcar::ByteList& message) const;
  // Answer time of the units plus the adapter's wait for more, which a reached count skips.
  int busDelayMs(int units, int expectedUnits) const;

  simcar::SimulatedCar& _car;
  const SimOptions& _options;
  ModelClock _clock;
  std::string _lastCommand;
  bool _echo = true, _linefeeds = false, _spaces = true, _headers = false, _autoFormat = true;
  bool _automaticProtocol = true;
  int _protocolSetting = 0;  // AT SP digit (0 or a hint with automatic search)
  int _activeProtocol = 0;   // found on the bus; 0 until the first request
  double _waitMs = 0;        // AT ST: how long the adapter waits for further answers
  int _adaptiveTiming = 0;   // AT AT0/1/2; adapts only once asked for in this simulation
};

}  // namespace elmsim
