#include "tools/drivanta-cli/ScanSession.h"

#include <cstdio>

#include "app/SettingsManager.h"
#include "platform/RunLoop.h"
#include "scantool/ScanToolConnection.h"
#include "tools/golink-sim/GoLinkSimulator.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"

namespace cli {

std::vector<std::string> withScanTargetOptions(std::vector<std::string> ownOptions) {
  for (const char* option : {"--device", "--host", "--port", "--serial", "--baud"}) ownOptions.push_back(option);
  return ownOptions;
}

namespace {

ScanTargetResult readSerialTarget(Arguments& args, ScanTarget target) {
  if (target.device != "elm327") return {std::nullopt, "--serial works with the elm327 device only"};
  if (args.value("--host") || args.value("--port")) return {std::nullopt, "--serial replaces --host and --port"};
  target.serialDevice = *args.value("--serial");
  if (target.serialDevice.empty()) return {std::nullopt, "--serial needs the adapter's device, such as /dev/ttyUSB0"};
  if (auto text = args.value("--baud")) {
    auto rate = parseSerialBaudRate(*text);
    if (!rate) {
      std::string rates;
      for (int each : serialBaudRates()) rates += std::to_string(each) + ", ";
      return {std::nullopt, "--baud takes " + rates + "or auto"};
    }
    target.baudRate = *rate;
  }
  return {target, {}};
}

// The adapter the options name, or else the one the settings name. A stored setting
// that the run needs and that is not valid is named, with its value.
ScanTargetResult chooseScanTarget(Arguments& args) {
  ScanTarget target;
  std::string problem;
  auto setting = [&problem](const char* name) { return validSetting(name, problem); };
  target.device = args.value("--device").value_or("elm327");
  target.fast = args.flag("--fast") || setting("scanner.fast") == "on";
  if (!problem.empty()) return {std::nullopt, problem};
  if (target.device != "elm327" && target.device != "kestrix" && target.device != "golink") {
    return {std::nullopt, "--device takes elm327, kestrix or golink"};
  }
  if (args.value("--serial")) return readSerialTarget(args, target);
  bool addressGiven = args.value("--host") || args.value("--port");
  if (!addressGiven && target.device == "elm327") {
    auto connection = setting("scanner.connection");
    if (!problem.empty()) return {std::nullopt, problem};
    if (connection == kScanToolConnectionSerial) {
      // The settings name a USB or Bluetooth adapter.
      target.serialDevice = setting("scanner.device").value_or("");
      if (!problem.empty()) return {std::nullopt, problem};
      if (target.serialDevice.empty()) {
        return {std::nullopt, "no adapter device: pass --serial, or set one with drivanta-cli config set scanner.device PATH"};
      }
      if (args.value("--baud")) return readSerialTarget(args, target);
      auto baud = setting("scanner.baud");
      if (!problem.empty()) return {std::nullopt, problem};
      target.baudRate = parseSerialBaudRate(baud.value_or("")).value_or(kDefaultSerialBaudRate);
      target.fromSettings = true;
      return {target, {}};
    }
  }
  if (args.value("--baud")) return {std::nullopt, "--baud goes with --serial"};
  if (target.device == "golink") return {target, {}};
  auto host = args.value("--host");
  if (!host) host = setting("scanner.address");
  if (!problem.empty()) return {std::nullopt, problem};
  if (!host || host->empty()) {
    return {std::nullopt, "no adapter address: pass --host, or set one with drivanta-cli config set scanner.address ADDRESS"};
  }
  long port = 0;
  if (args.value("--port")) {
    auto given = args.integer("--port", 1, 65535);
    if (!given) return {std::nullopt, args.error()};
    port = *given;
  } else {
    auto stored = setting("scanner.port");
    if (!problem.empty()) return {std::nullopt, problem};
    if (!stored) return {std::nullopt, "no adapter port: pass --port, or set one with drivanta-cli config set scanner.port PORT"};
    port = std::stol(*stored);  // valid: 1-65535
  }
  target.fromSettings = !args.value("--host") || !args.value("--port");
  target.host = *host;
  target.port = static_cast<int>(port);
  return {target, {}};
}

}  // namespace

ScanTargetResult readScanTarget(Arguments& args) {
  ScanTargetResult result = chooseScanTarget(args);
  if (result.target && result.target->fromSettings) {
    std::fprintf(stderr, "drivanta-cli: trying %s (from the settings)\n", result.target->description().c_str());
  }
  return result;
}

std::string adapterErrorText(const std::optional<PlatformError>& error) {
  return "cannot talk to the adapter: " + (error ? error->localizedDescription : std::string("connection error"));
}

namespace {
// " (at the protocol search)", or nothing when the driver names no step.
std::string initialisationPhaseText(const ScanTool& tool, const std::string& more = "") {
  std::string phase = tool.initialisationPhase();
  if (phase.empty()) return more.empty() ? "" : " (" + more + ")";
  return " (at the " + phase + (more.empty() ? "" : ", " + more) + ")";
}
}  // namespace

std::string InitialisationWatch::failure(const ScanTool& tool) const {
  if (!_connected) return "the adapter did not answer";
  for (const char* noCar : {"UNABLE TO CONNECT", "CAN ERROR", "BUS INIT", "BUS ERROR", "NO DATA", "ERROR"}) {
    if (_lastReply.rfind(noCar, 0) == 0) return "no car answered (" + _lastReply + "): is the ignition on?";
  }
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - _started).count();
  return "the adapter did not finish initialising" + initialisationPhaseText(tool, "after " + std::to_string(seconds) + " s");
}

std::string startUpOutlastedSecondsText(double seconds, const ScanTool& tool) {
  char given[32];
  std::snprintf(given, sizeof given, "%g", seconds);
  return std::string("the ") + given + " s given with --seconds ran out before the adapter had finished initialising" +
         initialisationPhaseText(tool);
}

std::string ScanTarget::description() const {
  if (device == "golink") return "the simulated GoLink accessory";
  if (!serialDevice.empty()) {
    return serialDevice + (baudRate == kSerialBaudRateAuto ? " (rate found by probing)" : " at " + std::to_string(baudRate) + " baud");
  }
  return host + ":" + std::to_string(port);
}

std::shared_ptr<ScanTool> makeScanTool(const ScanTarget& target) {
  // No accessory can be plugged into this machine: GoLink scans the simulated one.
  if (target.device == "golink") return golinksim::makeSimulatedGoLinkTool();
  int type = target.device == "kestrix" ? kScanToolDeviceTypeKestrixWifi : kScanToolDeviceTypeELM327;
  auto tool = ScanTool::scanToolForDeviceType(type);
  if (tool) tool->setFastPolling(target.fast);
  if (auto wifi = std::dynamic_pointer_cast<WifiScanTool>(tool)) {
    ScanToolConnection connection;
    connection.host = target.host;
    connection.port = target.port;
    if (!target.serialDevice.empty()) {
      connection.kind = ScanToolConnection::Kind::Serial;
      connection.serialDevice = target.serialDevice;
      connection.baudRate = target.baudRate;
    }
    connectScanTool(*wifi, connection);
  }
  return tool;
}

ScanSession::ScanSession(std::shared_ptr<ScanTool> tool, std::shared_ptr<ScanToolDelegate> delegate)
    : _tool(std::move(tool)), _delegate(std::move(delegate)) {
  _tool->setDelegate(_delegate);
}

void ScanSession::run(double seconds, const std::function<void()>& everyHalfSecond) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto lastTick = start;
  bool cancelled = false;
  RunLoop& loop = mainRunLoop();
  _tool->startScan();
  while (!_ended) {
    // A stop signal only sets a flag: it is seen within a quarter second, which also
    // keeps the half-second ticks on time without waking the thread more often.
    loop.runUntil([&] { return _ended || (_finishRequested && !cancelled); }, std::chrono::milliseconds(250));
    bool timeUp = seconds > 0 && Clock::now() - start >= limit;
    if (!cancelled && (_finishRequested || timeUp || stopRequested())) {
      _timeRanOut = timeUp && !_finishRequested && !stopRequested();
      _tool->cancelScan();
      cancelled = true;
    }
    if (everyHalfSecond && Clock::now() - lastTick >= std::chrono::milliseconds(500)) {
      lastTick = Clock::now();
      everyHalfSecond();
    }
  }
  if (!cancelled) _tool->cancelScan();  // a loop that ended by itself still counts as scanning
}

std::vector<CustomParameter> useCustomParameters(ScanTool& tool) {
  std::vector<CustomParameter> parameters = userCustomParameters();
  if (parameters.empty()) return {};
  if (!tool.asksForCustomParameters()) {
    std::fprintf(stderr, "drivanta-cli: the custom parameters are not asked for: the %s driver cannot send them\n",
                 tool.scanToolName().c_str());
    return {};
  }
  tool.setCustomRequests(customRequestsOf(parameters));
  return parameters;
}

}  // namespace cli
