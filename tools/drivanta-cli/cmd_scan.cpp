// drivanta-cli scan: live values from the adapter, as a table or as JSON lines.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Bytes.h"
#include "platform/Log.h"
#include "platform/VisibleText.h"
#include "scantool/NegativeResponse.h"
#include "scantool/ScanTool.h"
#include "sensors/CustomParameters.h"
#include "sensors/SensorJson.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"
#include "tools/drivanta-cli/LiveView.h"
#include "tools/drivanta-cli/TerminalScreen.h"
#include "tools/drivanta-cli/ScanSession.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 32-bit address has at most eight hexadecimal digits, so the buffer is large enough. 0x7E8
// becomes "7E8", without leading zeros.
std::string ecuText(std::uint32_t address) {
  char text[12];
  std::snprintf(text, sizeof text, "%X", address);
  return text;
}

std::string hexPid(int pid) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", pid & 0xFF);
  return text;
}

void printJson(const nlohmann::ordered_json& object) {
  std::printf("%s\n", cli::jsonText(object).c_str());
  std::fflush(stdout);
}

// Parses "0C,0D" into PIDs; none with an error text when one is not a sensor PID.
std::optional<std::vector<int>> parsePids(const std::string& text, std::string& error) {
  std::vector<int> pids;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    long pid = item.empty() ? -1 : std::strtol(item.c_str(), &end, 16);
    if (item.empty() || *end != '\0' || pid < 1 || pid > kScanToolHighestSensorPID) {
      error = "--pids takes hexadecimal sensor PIDs from 01 to C4 separated by commas, not \"" + item + "\"";
      return std::nullopt;
    }
    pids.push_back(static_cast<int>(pid));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pids;
}

class ScanPrinter : public ScanToolDelegate {
 public:
  ScanPrinter(bool json, bool metric, std::optional<std::vector<int>> pids, const std::string& adapter,
              std::vector<CustomParameter> custom)
      : _json(json), _metric(metric), _pids(std::move(pids)), _custom(std::move(custom)), _live(adapter, metric, Clock::now()) {}
  cli::ScanSession* session = nullptr;
  int exitStatus = 0;

  void scanToolDidConnect(ScanTool&) override {
    _watch.connected();
    if (_json) printJson({{"event", "connected"}});
    _live.setPhase("adapter identification and protocol search");
  }
  void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr& command, const std::string& reply) override {
    _watch.adapterSaid(reply);
    if (command) _unanswered = Unanswered{command, reply};  // the reply it belongs to follows
  }
  void scanToolDidInitialize(ScanTool& tool) override {
    std::vector<int> supported = tool.supportedSensors();
    _protocol = ScanTool::stringForProtocol(tool.scanToolProtocol());
    _live.setProtocol(_protocol);
    auto parameters = std::count_if(supported.begin(), supported.end(), [](int pid) { return pid % 0x20 != 0; });
    _live.setPhase(std::to_string(parameters) + " parameters supported");
    if (_json) {
      nlohmann::ordered_json list = nlohmann::json::array();
      std::set<int> seen;
      for (int pid : supported) {
        if (seen.insert(pid).second) list.push_back(hexPid(pid));
      }
      printJson({{"event", "initialized"}, {"protocol", tool.scanToolProtocol()}, {"protocolName", _protocol}, {"supported", list}});
    }
    // By default, every supported PID and then the custom parameters.
    tool.setSensorScanTargets(_pids ? *_pids : withCustomScanTargets(supported, _custom.parameters().size()));
    _initialized = true;
  }
  void scanToolDidFailToInitialize(ScanTool& tool) override { fail(_watch.failure(tool)); }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& records) override {
    auto unanswered = std::exchange(_unanswered, std::nullopt);
    if (!records) return requestUnanswered(unanswered.value_or(Unanswered{}));
    for (const auto& record : *records) {
      if (auto refusal = negativeResponseOf(*record)) {
        requestRefused(*record, *refusal);
        continue;
      }
      ++_replies;
      if (auto custom = _custom.parameterOf(record->mode(), record->pid())) printCustomReply(*record, *custom);
      if (record->mode() != 1 && _custom.parameterOf(record->mode(), record->pid())) continue;
      if (record->mode() == 1) _live.addReply(*record, Clock::now());
      if (!_json) continue;
      nlohmann::ordered_json line = {{"event", "reply"}, {"service", record->mode()}};
      if (record->mode() == 1) line["pid"] = hexPid(static_cast<int>(record->pid()));
      line["data"] = hexString(record->data().value_or(Bytes{}));
      line["raw"] = hexString(record->rawData().value_or(Bytes{}));
      if (record->mode() == 1) line["measurements"] = measurementsJson(*record, _metric);
      if (record->ecuAddress() != 0) line["ecu"] = ecuText(record->ecuAddress());
      line["time"] = record->timestamp();
      printJson(line);
    }
  }
  void scanToolDidReceiveVoltage(ScanTool&, const std::string& text) override {
    _live.setVoltage(text);
    if (_json) printJson({{"event", "voltage"}, {"text", text}});
  }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr& command) override {
    if (_json) printJson({{"event", "timeout"}, {"command", command->description()}});
  }
  void scanToolDidDisconnect(ScanTool&) override { fail("the adapter closed the connection"); }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override {
    fail(cli::adapterErrorText(error));
  }
  void scanDidCancel(ScanTool&) override {
    if (_json) printJson({{"event", "cancelled"}});
    session->scanEnded();
  }

  // Every half second: the live view on a terminal; elsewhere (pipes, files) a line per changed value.
  void refresh(cli::TerminalScreen& screen) {
    if (_json) return;
    if (screen.active()) {
      screen.draw(_live.frame(screen.width(), screen.height(), Clock::now(), true));
      return;
    }
    for (const auto& line : _live.changedLines(Clock::now())) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  // Once the live view has given the terminal back, so that the reason stays on the screen:
  // a run that ended without one reply from the car failed, whatever the reason.
  void finishRun(const ScanTool& tool, double seconds) {
    if (exitStatus == 0 && _replies == 0 && !cli::stopRequested()) {
      std::string reason = _initialized ? "no reply from the car: every request timed out or had no data; is the ignition on?"
                           : session->timeRanOut() ? cli::startUpOutlastedSecondsText(seconds, tool)
                                                   : "the adapter did not finish initialising";
      fail(reason);
    }
    if (!_json && !_failure.empty()) std::fprintf(stderr, "drivanta-cli: %s\n", visibleText(_failure).c_str());
  }

 private:
  struct Unanswered {
    ScanToolCommandPtr command;
    std::string text;  // what the adapter said instead; empty for a bare prompt
  };

  // A custom parameter's reply: its row, and a reply event named by the parameter.
  void printCustomReply(const ScanToolResponse& record, std::size_t index) {
    const CustomParameter& parameter = _custom.parameters()[index];
    std::optional<double> value = _custom.valueOf(index, record.data().value_or(Bytes{}));
    _live.addCustomValue(index, parameter, value, Clock::now());
    if (!_json) return;
    nlohmann::ordered_json line = {{"event", "reply"}, {"service", record.mode()}, {"pid", parameter.pidText()},
                                   {"custom", parameter.shortName}};
    line["data"] = hexString(record.data().value_or(Bytes{}));
    line["raw"] = hexString(record.rawData().value_or(Bytes{}));
    nlohmann::ordered_json measurement = {{"name", parameter.name}, {"short", parameter.shortName}};
    measurement["value"] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    measurement["text"] = value ? customValueText(*value) : "";
    measurement["unit"] = parameter.unit;
    measurement["min"] = parameter.min;
    measurement["max"] = parameter.max;
    line["measurements"] = nlohmann::ordered_json::array({measurement});
    if (record.ecuAddress() != 0) line["ecu"] = ecuText(record.ecuAddress());
    line["time"] = record.timestamp();
    printJson(line);
  }

  // The custom parameter a request or refusal is for; none for the standard ones.
  std::optional<std::size_t> customParameterOf(const ScanToolCommandPtr& command) const {
    if (!command || !command->customParameter() || *command->customParameter() >= _custom.parameters().size()) return std::nullopt;
    return command->customParameter();
  }

  // The request's service and PID as the JSON events name them.
  void addRequest(nlohmann::ordered_json& line, const ScanToolCommandPtr& command) const {
    if (!command) return;
    line["service"] = command->mode();
    if (auto custom = customParameterOf(command)) {
      line["pid"] = _custom.parameters()[*custom].pidText();
      line["custom"] = _custom.parameters()[*custom].shortName;
    } else if (command->mode() == 1) {
      line["pid"] = hexPid(command->pid());
    }
  }

  // "NO DATA" (or nothing) is the car having none; anything else is an error, "?" among them.
  void requestUnanswered(const Unanswered& unanswered) {
    const ScanToolCommandPtr& command = unanswered.command;
    if (auto custom = customParameterOf(command)) {
      _live.markCustomUnanswered(*custom, _custom.parameters()[*custom], unansweredState(unanswered.text), Clock::now());
    } else if (command && command->mode() == 1) {
      _live.markUnanswered(command->pid(), unansweredState(unanswered.text), Clock::now());
    }
    if (!_json) return;
    bool noData = unanswered.text.empty() || unanswered.text == "NO DATA";
    nlohmann::ordered_json line = {{"event", noData ? "noData" : "error"}};
    addRequest(line, command);
    if (!noData) {
      line["reply"] = unanswered.text;
      line["reason"] = unanswered.text == "?" ? "the adapter did not understand the request" : "the adapter answered " + unanswered.text;
    }
    printJson(line);
  }

  // "7F 01 12": the car refused the request; the engine gave the refusal the request's PID.
  void requestRefused(const ScanToolResponse& record, const NegativeResponse& refusal) {
    auto custom = refusal.service == 1 ? std::nullopt : _custom.parameterOf(refusal.service, record.pid());
    if (custom) _live.markCustomUnanswered(*custom, _custom.parameters()[*custom], "refused", Clock::now());
    if (refusal.service == 1) _live.markUnanswered(static_cast<int>(record.pid()), "refused", Clock::now());
    if (!_json) return;
    nlohmann::ordered_json line = {{"event", "error"}, {"service", refusal.service}};
    if (refusal.service == 1) line["pid"] = hexPid(static_cast<int>(record.pid()));
    if (custom) {
      line["pid"] = _custom.parameters()[*custom].pidText();
      line["custom"] = _custom.parameters()[*custom].shortName;
    }
    line["code"] = refusal.code;
    line["reason"] = negativeResponseReason(refusal.code);
    line["raw"] = hexString(record.rawData().value_or(Bytes{}));
    if (record.ecuAddress() != 0) line["ecu"] = ecuText(record.ecuAddress());
    printJson(line);
  }

  // "no data" when the car had none, "error" when the adapter did not understand, else its own words.
  static std::string unansweredState(const std::string& reply) {
    if (reply == "?") return "error";
    if (reply.empty() || reply == "NO DATA") return "no data";
    std::string words;
    // The cast matters because tolower is undefined for negative char values. "CAN ERROR" becomes
    // "can error".
    for (char c : reply) words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return words;
  }

  // The first reason is the one shown, on standard error after the run (finishRun).
  void fail(const std::string& reason, int status = cli::kExitFailed) {
    if (exitStatus == 0) {
      exitStatus = status;
      _failure = reason;
    }
    if (_json) printJson(cli::jsonFailure(reason));
    session->finish();
  }

  bool _json;
  bool _metric;
  bool _initialized = false;
  std::optional<std::vector<int>> _pids;
  CustomParameterDecoder _custom;
  std::string _protocol;
  long _replies = 0;
  std::optional<Unanswered> _unanswered;
  std::string _failure;

  cli::LiveView _live;
  cli::InitialisationWatch _watch;
};

int runScanCommand(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, cli::withScanTargetOptions({"--pids", "--seconds"}), {"--json", "--imperial", "--metric", "--fast"});
  if (!args.ok()) return cli::fail(args.error());
  auto target = cli::readScanTarget(args);
  if (!target.target) return cli::fail(target.error);
  std::optional<std::vector<int>> pids;
  if (auto text = args.value("--pids")) {
    std::string error;
    pids = parsePids(*text, error);
    if (!pids) return cli::fail(error);
  }
  double seconds = 0;
  if (args.value("--seconds")) {
    auto value = args.integer("--seconds", 1, 24 * 3600);
    if (!value) return cli::fail(args.error());
    seconds = static_cast<double>(*value);
  }
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());

  auto tool = cli::makeScanTool(*target.target);
  if (!tool) return cli::fail("no driver for --device " + target.target->device);
  cli::installStopHandlers();
  bool json = args.flag("--json");
  auto printer = std::make_shared<ScanPrinter>(json, cli::metricUnits(args.flag("--metric"), args.flag("--imperial")),
                                               pids, target.target->description(), cli::useCustomParameters(*tool));
  cli::ScanSession session(tool, printer);
  printer->session = &session;
  {
    cli::TerminalScreen screen(!json);  // the normal screen is back before the closing words
    session.run(seconds, [&] { printer->refresh(screen); });
  }
  printer->finishRun(*tool, seconds);
  return printer->exitStatus;
}

DRIVANTA_CLI_COMMAND(g_scan, "scan",
                     std::string("scan ") + cli::kScanTargetUsage +
                         " [--device elm327|kestrix|golink] [--pids 0C,0D,...] [--seconds N] [--json] [--metric|--imperial] [--fast]",
                     runScanCommand);

}  // namespace
