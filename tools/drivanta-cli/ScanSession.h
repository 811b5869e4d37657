// Runs one scan on the main run loop until it ends, a time limit passes or the user
// stops it: the part that the scan, record and dtc commands share.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SerialStreams.h"
#include "platform/VisibleText.h"
#include "scantool/ScanTool.h"
#include "sensors/CustomParameters.h"

namespace cli {

struct ScanTarget {
  std::string device = "elm327";  // elm327, kestrix or golink
  std::string host;
  int port = 0;
  std::string serialDevice;  // instead of host and port: a USB or Bluetooth ELM327
  int baudRate = kDefaultSerialBaudRate;
  bool fast = false;          // --fast, or the fast polling setting
  bool fromSettings = false;  // the address came from the settings store
  std::string description() const;  // "127.0.0.1:35000" or the device, for "trying ..." lines
};

// The options that choose the adapter, for a command's own option list, and their usage.
std::vector<std::string> withScanTargetOptions(std::vector<std::string> ownOptions);
inline constexpr const char* kScanTargetUsage = "[--host H --port P | --serial DEVICE [--baud N|auto]]";

// Reads --device, --host and --port, or --serial and --baud for an ELM327 on a serial
// line (without them the settings give the adapter), and --fast.
// Gives an error text instead when they are missing or wrong.
struct ScanTargetResult {
  std::optional<ScanTarget> target;
  std::string error;
};
class Arguments;
ScanTargetResult readScanTarget(Arguments& args);

// The tool for the target, with host and port set; none for an unknown device.
std::shared_ptr<ScanTool> makeScanTool(const ScanTarget& target);

// "cannot talk to the adapter: <the error's description>"
std::string adapterErrorText(const std::optional<PlatformError>& error);

// Why an adapter did not get ready, in words a user can act on, from what it said on the way.
class InitialisationWatch {
 public:
  InitialisationWatch() : _started(std::chrono::steady_clock::now()) {}
  void connected() { _connected = true; }
  void adapterSaid(const std::string& reply) { _lastReply = visibleText(reply); }
  // "no car answered (UNABLE TO CONNECT): is the ignition on?", "the adapter did not answer",
  // "the adapter did not finish initialising (at the protocol search, after 31 s)"
  std::string failure(const ScanTool& tool) const;

 private:
  std::chrono::steady_clock::time_point _started;
  bool _connected = false;
  std::string _lastReply;
};

// A scan whose --seconds ran out before the adapter was ready: "the 5 s given with
// --seconds ran out before the adapter had finished initialising (at the protocol search)"
std::string startUpOutlastedSecondsText(double seconds, const ScanTool& tool);

// The user's custom parameters for a scan, their requests given to the tool (their targets
// go after the standard ones: withCustomScanTargets); each refused entry on standard error,
// and a note when the tool's driver cannot ask for them (then there are none).
std::vector<CustomParameter> useCustomParameters(ScanTool& tool);

// Starts the scan and runs the main loop until the scan has ended (scanDidCancel)
// after the delegate asked to finish, the seconds ran out, or SIGINT/SIGTERM came.
// A scan that has not initialised within its own limit ends the same way.
class ScanSession {
 public:
  ScanSession(std::shared_ptr<ScanTool> tool, std::shared_ptr<ScanToolDelegate> delegate);
  // Returns once the scan has ended; seconds <= 0 means no limit.
  void run(double seconds, const std::function<void()>& everyHalfSecond = {});
  // Ends the scan at the next turn of the loop (from any delegate callback).
  void finish() { _finishRequested = true; }
  // The delegate tells the session the scan loop has ended (from scanDidCancel).
  void scanEnded() { _ended = true; }
  bool ended() const { return _ended; }
  // The scan was ended by the seconds running out.
  bool timeRanOut() const { return _timeRanOut; }

 private:
  std::shared_ptr<ScanTool> _tool;
  std::shared_ptr<ScanToolDelegate> _delegate;
  bool _finishRequested = false;
  bool _ended = false;
  bool _timeRanOut = false;
};

}  // namespace cli
