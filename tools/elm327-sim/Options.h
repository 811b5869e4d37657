// Command-line options of elm327-sim: where to listen, which car, which adapter quirks.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace elmsim {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ProtocolNumberStyle { Standard, DigitOnly, Zero };  // AT DPN: "A6", "6", "0"

struct SimOptions {
  std::string bindAddress = "127.0.0.1";
  bool allowNonLoopback = false;
  int port = 35000;
  bool pty = false;      // serve on a pseudo-terminal instead of a TCP port
  int baudMismatch = 0;  // with pty: garbage unless the line is set to this rate
  std::string profile;  // file or name in the profiles folder; empty: the default car
  std::uint64_t seed = 1;
  int stepMs = 0;       // model time per request instead of the wall clock
  bool verbose = false;
  std::string traceFile;
  bool help = false;

  int latencyMs = 0;
  int searchMs = 0;
  int splitBytes = 0;
  bool linefeeds = false;
  bool mixedLineEnds = false;
  bool echoOff = false;
  bool stickyEcho = false;
  bool multiFrame = false;
  int dropAfter = 0;
  bool garbage = false;
  bool endless = false;
  bool noCar = false;
  bool lateReplies = false;
  int ecuMs = 0;           // every control unit answers this long after the request
  int adapterWaitMs = 0;   // then the adapter waits this long for more (AT ST), unless counted
  bool suffixRefused = false;
  bool noMultiPid = false;  // a clone: service 01 requests for several PIDs answer "NO DATA"
  std::set<std::uint8_t> errorOnPids;
  std::set<std::uint8_t> pendingPids;
  bool pendingPrompt = false;  // the "7F 01 78" lines end with a prompt; the answer follows later
  std::map<std::string, std::vector<std::string>> answers;  // normalised command -> reply lines
  std::string versionText = "ELM327 v1.5";
  ProtocolNumberStyle protocolNumberStyle = ProtocolNumberStyle::Standard;
};

// Upper case, without blanks and control characters: how the adapter reads a command.
std::string normaliseCommand(const std::string& raw);

SimOptions parseOptions(const std::vector<std::string>& arguments);  // throws UsageError
const char* helpText();

}  // namespace elmsim
