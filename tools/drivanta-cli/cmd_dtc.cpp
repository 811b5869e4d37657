// drivanta-cli dtc: the car's stored or pending trouble codes, explained; or clearing them.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "sensors/Sensor.h"
#include "sensors/TroubleCodeDatabase.h"
#include "sensors/TroubleCodeExplanation.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ScanSession.h"

namespace {

constexpr const char* kClearWarning =
    "Clearing your check engine light is a potentially dangerous action and should only be attempted by trained "
    "mechanics.  Are you sure you wish to clear the check engine light?";

enum class Request { Stored, Pending, Clear };

class TroubleCodeReader : public ScanToolDelegate {
 public:
  TroubleCodeReader(Request request, bool json) : _request(request), _json(json) {}
  cli::ScanSession* session = nullptr;
  int exitStatus = 0;

  void scanToolDidInitialize(ScanTool& tool) override {
    switch (_request) {
      case Request::Stored: tool.getTroubleCodes(); break;
      case Request::Pending: tool.getPendingTroubleCodes(); break;
      case Request::Clear: tool.clearTroubleCodes(); break;
    }
  }
  void scanToolDidFailToInitialize(ScanTool&) override {
    stop("the adapter did not finish initialising within 10 seconds", 2);
  }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override {
    stop("cannot talk to the adapter: " + (error ? error->localizedDescription : std::string("connection error")), 2);
  }
  void scanToolDidDisconnect(ScanTool&) override { stop("the adapter closed the connection", 2); }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr&) override {
    stop("the car did not answer", 1);
  }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& records) override {
    if (_request == Request::Clear) return clearAnswered(records);
    // "NO DATA" to a code request: the car has none to report.
    if (records) {
      for (const auto& record : *records) addCodes(*record);
    }
    printCodes();
    session->finish();
  }
  void scanDidCancel(ScanTool&) override { session->scanEnded(); }

 private:
  void addCodes(const ScanToolResponse& record) {
    unsigned wanted = _request == Request::Stored ? 3u : 7u;
    if (record.mode() != wanted) return;
    auto codes = Sensor::troubleCodesForResponse(record);
    if (!codes) return;
    for (const auto& code : *codes) {
      // P0000 pads a reply after its last code; several units may report the same code.
      if (code != "P0000" && _seen.insert(code).second) _codes.push_back(code);
    }
  }

  void printCodes() {
    const char* kind = _request == Request::Stored ? "stored" : "pending";
    if (!_json) {
      if (_codes.empty()) std::printf("No %s trouble codes.\n", kind);
      else std::printf("%zu %s trouble code%s:\n", _codes.size(), kind, _codes.size() == 1 ? "" : "s");
    }
    const auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
    auto format = _json ? ExplanationFormat::Json : ExplanationFormat::Text;
    for (const auto& code : _codes) std::fputs(explainTroubleCode(database, code, format).c_str(), stdout);
    std::fflush(stdout);
  }

  void clearAnswered(const std::optional<ScanToolResponseList>& records) {
    bool confirmed = false;
    if (records) {
      for (const auto& record : *records) confirmed = confirmed || record->mode() == 4;
    }
    if (_json) {
      std::printf("%s\n", nlohmann::ordered_json({{"event", "cleared"}, {"confirmed", confirmed}}).dump().c_str());
    } else {
      std::printf("%s\n", confirmed ? "Trouble Codes cleared successfully!" : "The car did not confirm the clear.");
    }
    std::fflush(stdout);
    if (!confirmed) exitStatus = 1;
    session->finish();
  }

  void stop(const std::string& reason, int status) {
    if (exitStatus == 0) exitStatus = status;
    std::fprintf(stderr, "drivanta-cli: %s\n", reason.c_str());
    session->finish();
  }

  Request _request;
  bool _json;
  std::vector<std::string> _codes;
  std::set<std::string> _seen;
};

// The screen's warning, answered with "yes" on the terminal (or standard input).
bool userConfirmsClear() {
  std::fprintf(stderr, "%s\nType yes to clear: ", kClearWarning);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "yes";
}

int runDtcCommand(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, {"--device", "--host", "--port"}, {"--pending", "--clear", "--yes", "--json", "--verbose", "--fast"});
  if (!args.ok()) return cli::fail(args.error());
  auto target = cli::readScanTarget(args);
  if (!target.target) return cli::fail(target.error);
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());
  if (args.flag("--pending") && args.flag("--clear")) return cli::fail("--pending and --clear do not go together");
  Request request = args.flag("--clear") ? Request::Clear : args.flag("--pending") ? Request::Pending : Request::Stored;
  if (request == Request::Clear && !args.flag("--yes") && !userConfirmsClear()) {
    std::fprintf(stderr, "Not cleared.\n");
    return 1;
  }
  diagnosticlog::setEchoToStandardError(args.flag("--verbose"));

  auto tool = cli::makeScanTool(*target.target);
  if (!tool) return cli::fail("no driver for --device " + target.target->device);
  cli::installStopHandlers();
  auto reader = std::make_shared<TroubleCodeReader>(request, args.flag("--json"));
  cli::ScanSession session(tool, reader);
  reader->session = &session;
  session.run(30);
  return reader->exitStatus;
}

DRIVANTA_CLI_COMMAND(g_dtc, "dtc",
                     "dtc --host H --port P [--device elm327|kestrix|golink] [--pending | --clear [--yes]] [--json] [--fast]",
                     runDtcCommand);

}  // namespace
