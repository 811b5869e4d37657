// drivanta-cli dtc: the car's stored or pending trouble codes, explained; or clearing them.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "sensors/NegativeResponse.h"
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
  void scanToolDidConnect(ScanTool&) override { _watch.connected(); }
  void scanToolDidFailToInitialize(ScanTool&) override { stop(_watch.failure(), cli::kExitFailed); }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override {
    stop(cli::adapterErrorText(error), cli::kExitFailed);
  }
  void scanToolDidDisconnect(ScanTool&) override { stop("the adapter closed the connection", cli::kExitFailed); }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr&) override {
    stop("the car did not answer the request", cli::kExitFailed);
  }
  void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr&, const std::string& reply) override {
    _nonDataReply = reply;
    _watch.adapterSaid(reply);
  }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& records) override {
    if (_request == Request::Clear) return clearAnswered(records);
    if (auto refusal = refusalOf(records)) return stop(*refusal, cli::kExitFailed);
    if (records) {
      for (const auto& record : *records) addCodes(*record);
    }
    printCodes();
    session->finish();
  }
  void scanDidCancel(ScanTool&) override { session->scanEnded(); }

 private:
  unsigned wantedService() const { return _request == Request::Stored ? 3u : 7u; }

  // Why the answer to the code request holds no answer at all, or none when it does.
  // "NO DATA" counts as an answer: a car with nothing to report may say so.
  std::optional<std::string> refusalOf(const std::optional<ScanToolResponseList>& records) const {
    if (!records) {
      if (_nonDataReply.empty() || _nonDataReply == "NO DATA") return std::nullopt;
      if (_nonDataReply == "?") return std::string("the adapter did not understand the code request (\"?\")");
      return "the code request failed: " + _nonDataReply;
    }
    for (const auto& record : *records) {
      if (record->mode() == wantedService()) return std::nullopt;
    }
    for (const auto& record : *records) {
      if (auto negative = negativeResponseIn(record->rawData().value_or(Bytes{}))) {
        return negativeResponseText(*negative);
      }
    }
    return std::string("the car answered the code request with a reply of another service");
  }

  void addCodes(const ScanToolResponse& record) {
    if (record.mode() != wantedService()) return;
    auto codes = Sensor::troubleCodesForResponse(record);
    if (!codes) return;
    for (const auto& code : *codes) {
      // P0000 pads a reply after its last code; several units may report the same code.
      if (code == "P0000") continue;
      if (_seen.insert(code).second) _codes.push_back(code);
      if (record.ecuAddress() != 0) _units[code].insert(record.ecuAddress());
    }
  }

  // "7E8, 7E9": the control units that reported the code, where the adapter names them.
  std::string unitsText(const std::string& code) const {
    std::string text;
    auto found = _units.find(code);
    if (found == _units.end()) return text;
    for (std::uint32_t unit : found->second) {
      char address[12];
      std::snprintf(address, sizeof address, "%X", unit);
      text += (text.empty() ? "" : ", ") + std::string(address);
    }
    return text;
  }

  void printCodes() {
    const char* kind = _request == Request::Stored ? "stored" : "pending";
    if (!_json) {
      if (_codes.empty()) std::printf("No %s trouble codes.\n", kind);
      else std::printf("%zu %s trouble code%s:\n", _codes.size(), kind, _codes.size() == 1 ? "" : "s");
    }
    const auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
    auto format = _json ? ExplanationFormat::Json : ExplanationFormat::Text;
    for (const auto& code : _codes) {
      std::string explanation = explainTroubleCode(database, code, format);
      std::string units = unitsText(code);
      if (units.empty()) {
        std::fputs(explanation.c_str(), stdout);
      } else if (_json) {
        auto object = nlohmann::ordered_json::parse(explanation);
        object["reportedBy"] = units;
        std::printf("%s\n", object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
      } else {
        std::printf("%s  reported by %s\n", explanation.c_str(), units.c_str());
      }
    }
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
    if (_json) std::printf("%s\n", nlohmann::ordered_json({{"event", "failed"}, {"reason", reason}}).dump().c_str());
    std::fprintf(stderr, "drivanta-cli: %s\n", reason.c_str());
    session->finish();
  }

  Request _request;
  bool _json;
  std::vector<std::string> _codes;
  std::set<std::string> _seen;
  std::map<std::string, std::set<std::uint32_t>> _units;
  std::string _nonDataReply;
  cli::InitialisationWatch _watch;
};

int runDtcCommand(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, cli::withScanTargetOptions({}), {"--pending", "--clear", "--yes", "--json", "--fast"});
  if (!args.ok()) return cli::fail(args.error());
  auto target = cli::readScanTarget(args);
  if (!target.target) return cli::fail(target.error);
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());
  if (args.flag("--pending") && args.flag("--clear")) return cli::fail("--pending and --clear do not go together");
  Request request = args.flag("--clear") ? Request::Clear : args.flag("--pending") ? Request::Pending : Request::Stored;
  if (request == Request::Clear && !args.flag("--yes") && !cli::userConfirms(kClearWarning, "Type yes to clear: ")) {
    std::fprintf(stderr, "Not cleared.\n");
    return 1;
  }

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
                     std::string("dtc ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink] [--pending | --clear [--yes]] [--json] [--fast]",
                     runDtcCommand);

}  // namespace
