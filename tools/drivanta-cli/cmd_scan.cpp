// drivanta-cli scan: live values from the adapter, as a table or as JSON lines.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/Bytes.h"
#include "platform/Log.h"
#include "scantool/ScanTool.h"
#include "sensors/SensorJson.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ScanSession.h"

namespace {

std::string hexPid(int pid) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", pid & 0xFF);
  return text;
}

void printJson(const nlohmann::ordered_json& object) {
  std::printf("%s\n", object.dump().c_str());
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
      error = "--pids takes hexadecimal sensor PIDs from 01 to 4E separated by commas, not \"" + item + "\"";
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
  ScanPrinter(bool json, bool metric, std::optional<std::vector<int>> pids)
      : _json(json), _metric(metric), _pids(std::move(pids)) {}
  cli::ScanSession* session = nullptr;
  int exitStatus = 0;

  void scanToolDidConnect(ScanTool&) override {
    if (_json) printJson({{"event", "connected"}});
  }
  void scanToolDidInitialize(ScanTool& tool) override {
    std::vector<int> supported = tool.supportedSensors();
    _protocol = ScanTool::stringForProtocol(tool.scanToolProtocol());
    if (_json) {
      nlohmann::ordered_json list = nlohmann::json::array();
      std::set<int> seen;
      for (int pid : supported) {
        if (seen.insert(pid).second) list.push_back(hexPid(pid));
      }
      printJson({{"event", "initialized"}, {"protocol", tool.scanToolProtocol()}, {"protocolName", _protocol}, {"supported", list}});
    }
    tool.setSensorScanTargets(_pids ? *_pids : supported);  // by default, every supported PID
    _initialized = true;
  }
  void scanToolDidFailToInitialize(ScanTool&) override {
    fail("the adapter did not finish initialising within 10 seconds");
  }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& records) override {
    if (!records) {
      if (_json) printJson({{"event", "noData"}});
      return;
    }
    for (const auto& record : *records) {
      ++_replies;
      if (record->mode() == 1) _latest[static_cast<int>(record->pid())] = record;
      if (!_json) continue;
      nlohmann::ordered_json line = {{"event", "reply"}, {"service", record->mode()}};
      if (record->mode() == 1) line["pid"] = hexPid(static_cast<int>(record->pid()));
      line["data"] = hexString(record->data().value_or(Bytes{}));
      line["raw"] = hexString(record->rawData().value_or(Bytes{}));
      if (record->mode() == 1) line["measurements"] = measurementsJson(*record, _metric);
      printJson(line);
    }
  }
  void scanToolDidReceiveVoltage(ScanTool&, const std::string& text) override {
    _voltage = text;
    if (_json) printJson({{"event", "voltage"}, {"text", text}});
  }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr& command) override {
    if (_json) printJson({{"event", "timeout"}, {"command", command->description()}});
  }
  // Before initialisation these mean the adapter could not be reached: the scan failed.
  void scanToolDidDisconnect(ScanTool&) override { fail("the adapter closed the connection", _initialized ? 1 : 2); }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override {
    fail("cannot talk to the adapter: " + (error ? error->localizedDescription : std::string("connection error")),
         _initialized ? 1 : 2);
  }
  void scanDidCancel(ScanTool&) override {
    if (_json) printJson({{"event", "cancelled"}});
    session->scanEnded();
  }

  // The live table, redrawn in place on a terminal.
  void drawTable(double secondsRunning) {
    if (_json) return;
    bool terminal = ::isatty(STDOUT_FILENO);
    if (terminal) std::printf("\033[H\033[2J");
    std::printf("Protocol: %s   Voltage: %s   Replies/s: %.1f\n", _protocol.empty() ? "(initialising)" : _protocol.c_str(),
                _voltage.empty() ? "-" : _voltage.c_str(), secondsRunning > 0 ? _replies / secondsRunning : 0.0);
    for (const auto& [pid, record] : _latest) {
      for (const auto& measurement : measurementsJson(*record, _metric)) {
        auto text = [&](const char* member) {
          return measurement[member].is_string() ? measurement[member].get<std::string>() : std::string();
        };
        std::printf("  %s  %-40s %12s %s\n", hexPid(pid).c_str(), text("name").c_str(), text("text").c_str(),
                    text("unit").c_str());
      }
    }
    if (!terminal) std::printf("\n");
    std::fflush(stdout);
  }

 private:
  void fail(const std::string& reason, int status = 2) {
    if (exitStatus == 0) exitStatus = status;
    if (_json) printJson({{"event", "failed"}, {"reason", reason}});
    else std::fprintf(stderr, "drivanta-cli: %s\n", reason.c_str());
    session->finish();
  }

  bool _json;
  bool _metric;
  bool _initialized = false;
  std::optional<std::vector<int>> _pids;
  std::string _protocol;
  std::string _voltage;
  long _replies = 0;
  std::map<int, ScanToolResponsePtr> _latest;
};

int runScanCommand(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, {"--device", "--host", "--port", "--pids", "--seconds"}, {"--json", "--imperial", "--verbose", "--fast"});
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
  // The diagnostic log stays out of the way unless asked for.
  diagnosticlog::setEchoToStandardError(args.flag("--verbose"));

  auto tool = cli::makeScanTool(*target.target);
  if (!tool) return cli::fail("no driver for --device " + target.target->device);
  cli::installStopHandlers();
  auto printer = std::make_shared<ScanPrinter>(args.flag("--json"), !args.flag("--imperial"), pids);
  cli::ScanSession session(tool, printer);
  printer->session = &session;
  auto started = std::chrono::steady_clock::now();
  session.run(seconds, [&] {
    printer->drawTable(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  });
  return printer->exitStatus;
}

DRIVANTA_CLI_COMMAND(g_scan, "scan",
                     "scan --host H --port P [--device elm327|kestrix|golink] [--pids 0C,0D,...] [--seconds N] [--json] [--imperial] [--verbose] [--fast]",
                     runScanCommand);

}  // namespace
