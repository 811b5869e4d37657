// drivanta-cli dtc: the car's stored, pending or permanent trouble codes, explained; or clearing them.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/VisibleText.h"
#include "scantool/NegativeResponse.h"
#include "scantool/ScanTool.h"
#include "sensors/TroubleCodeDatabase.h"
#include "sensors/TroubleCodeExplanation.h"
#include "sensors/TroubleCodeReply.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ScanSession.h"
#include "tools/drivanta-cli/ServiceRequestReader.h"

namespace {

constexpr const char* kClearWarning =
    "Clearing your check engine light is a potentially dangerous action and should only be attempted by trained "
    "mechanics.  Are you sure you wish to clear the check engine light?";

enum class Request { Stored, Pending, Permanent, Clear };

class TroubleCodeReader : public ScanToolDelegate {
 public:
  TroubleCodeReader(Request request, bool json) : _request(request), _json(json) {}
  cli::ScanSession* session = nullptr;
  int exitStatus = 0;

  void scanToolDidInitialize(ScanTool& tool) override {
    switch (_request) {
      case Request::Stored: tool.getTroubleCodes(); break;
      case Request::Pending: tool.getPendingTroubleCodes(); break;
      case Request::Permanent: tool.getPermanentTroubleCodes(); break;
      case Request::Clear: tool.clearTroubleCodes(); break;
    }
  }
  void scanToolDidConnect(ScanTool&) override { _watch.connected(); }
  void scanToolDidFailToInitialize(ScanTool& tool) override { stop(_watch.failure(tool), cli::kExitFailed); }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override {
    stop(cli::adapterErrorText(error), cli::kExitFailed);
  }
  void scanToolDidDisconnect(ScanTool&) override { stop("the adapter closed the connection", cli::kExitFailed); }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr&) override {
    stop("the car did not answer the request", cli::kExitFailed);
  }
  void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr& command, const std::string& reply) override {
    if (command) _nonDataReply = reply;  // without one it is initialisation's ("SEARCHING...")
    _watch.adapterSaid(reply);
  }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& records) override {
    auto said = std::exchange(_nonDataReply, std::nullopt);
    if (auto problem = takeAnswer(records, said)) return stop(*problem, cli::kExitFailed);
    if (_request == Request::Clear) return clearAnswered(records);
    printCodes();
    session->finish();
  }
  void scanDidCancel(ScanTool&) override { session->scanEnded(); }

 private:
  unsigned wantedService() const {
    switch (_request) {
      case Request::Stored: return kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes;
      case Request::Pending: return kScanToolModeRequestPendingDiagnosticTroubleCodes;
      case Request::Permanent: return kScanToolModeRequestPermanentDiagnosticTroubleCodes;
      case Request::Clear: break;
    }
    return kScanToolModeClearResetEmissionRelatedDiagnosticInfo;
  }
  const char* requestName() const { return _request == Request::Clear ? "the clear request" : "the code request"; }

  // Takes the codes of the answer to the request; gives why it cannot be taken as the car's
  // whole answer instead, or none when it can. Only "NO DATA" is an answer without replies:
  // a car with nothing to report may say so.
  std::optional<std::string> takeAnswer(const std::optional<ScanToolResponseList>& records,
                                       const std::optional<std::string>& said) {
    const std::string request = requestName();
    if (auto problem = cli::unreadableAnswer(request, records, said)) return problem;
    if (!records) return std::nullopt;
    for (const auto& record : *records) {
      if (auto refusal = negativeResponseOf(*record)) return negativeResponseText(*refusal);
    }
    bool answered = false;
    for (const auto& record : *records) {
      if (record->mode() != wantedService()) continue;
      answered = true;
      if (_request == Request::Clear) continue;
      Bytes message = serviceMessageOf(*record);
      TroubleCodeReading reading = readTroubleCodeMessage(message, ScanTool::isCANProtocol(record->protocol()));
      if (!reading.problem.empty()) {
        return "the car's reply to the code request could not be read: " + reading.problem + " (" + spacedHex(message) + ")";
      }
      addCodes(*record, reading.codes);
    }
    if (!answered) return "the car answered " + request + " with a reply of another service";
    return std::nullopt;
  }

  static std::string spacedHex(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
      char pair[4];
      std::snprintf(pair, sizeof pair, "%02X", byte);
      text += (text.empty() ? "" : " ") + std::string(pair);
    }
    return text;
  }

  void addCodes(const ScanToolResponse& record, const std::vector<std::string>& codes) {
    for (const auto& code : codes) {
      // Several units may report the same code.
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

  // Text: a count line and each code explained. JSON: one object, also without codes:
  // {"kind":"stored","codes":[{"code":"P0133",...,"reportedBy":"7E8"}]}.
  void printCodes() {
    const char* kind = _request == Request::Stored ? "stored" : _request == Request::Pending ? "pending" : "permanent";
    const auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
    if (_json) {
      nlohmann::ordered_json codes = nlohmann::ordered_json::array();
      for (const auto& code : _codes) {
        auto object = nlohmann::ordered_json::parse(explainTroubleCode(database, code, ExplanationFormat::Json));
        std::string units = unitsText(code);
        if (!units.empty()) object["reportedBy"] = units;
        codes.push_back(object);
      }
      std::printf("%s\n", cli::jsonText({{"kind", kind}, {"codes", codes}}).c_str());
      std::fflush(stdout);
      return;
    }
    if (_codes.empty()) std::printf("No %s trouble codes.\n", kind);
    else std::printf("%zu %s trouble code%s:\n", _codes.size(), kind, _codes.size() == 1 ? "" : "s");
    for (const auto& code : _codes) {
      std::string explanation = explainTroubleCode(database, code, ExplanationFormat::Text);
      std::string units = unitsText(code);
      if (units.empty()) std::fputs(explanation.c_str(), stdout);
      else std::printf("%s  reported by %s\n", explanation.c_str(), units.c_str());
    }
    std::fflush(stdout);
  }

  // Refusals and unreadable answers are failures already (takeAnswer); a clear without any
  // answer ("NO DATA") is one the car did not confirm.
  void clearAnswered(const std::optional<ScanToolResponseList>& records) {
    bool confirmed = records.has_value();
    if (_json) {
      std::printf("%s\n", nlohmann::ordered_json({{"event", "cleared"}, {"confirmed", confirmed}}).dump().c_str());
    } else if (confirmed) {
      std::printf("Trouble Codes cleared successfully!\n");
    } else {
      std::fprintf(stderr, "drivanta-cli: The car did not confirm the clear.\n");
    }
    std::fflush(stdout);
    if (!confirmed) exitStatus = cli::kExitFailed;
    session->finish();
  }

  void stop(const std::string& reason, int status) {
    if (exitStatus == 0) exitStatus = status;
    if (_json) std::printf("%s\n", cli::jsonText(cli::jsonFailure(reason)).c_str());
    std::fprintf(stderr, "drivanta-cli: %s\n", visibleText(reason).c_str());
    session->finish();
  }

  Request _request;
  bool _json;
  std::vector<std::string> _codes;
  std::set<std::string> _seen;
  std::map<std::string, std::set<std::uint32_t>> _units;
  std::optional<std::string> _nonDataReply;  // what the adapter said with the reply that follows
  cli::InitialisationWatch _watch;
};

int runDtcCommand(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, cli::withScanTargetOptions({}), {"--pending", "--permanent", "--clear", "--yes", "--json", "--fast"});
  if (!args.ok()) return cli::fail(args.error());
  auto target = cli::readScanTarget(args);
  if (!target.target) return cli::fail(target.error);
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());
  if (args.flag("--pending") + args.flag("--permanent") + args.flag("--clear") > 1) {
    return cli::fail("--pending, --permanent and --clear do not go together");
  }
  Request request = args.flag("--clear")       ? Request::Clear
                    : args.flag("--pending")   ? Request::Pending
                    : args.flag("--permanent") ? Request::Permanent
                                               : Request::Stored;
  if (request == Request::Clear && !args.flag("--yes")) {
    auto answer = cli::userConfirms(kClearWarning, "Type yes to clear: ");
    if (answer == cli::Confirmation::NotATerminal) return cli::refuseUnconfirmed("clear the trouble codes");
    if (answer == cli::Confirmation::No) {
      std::fprintf(stderr, "Not cleared.\n");
      return cli::kExitFailed;
    }
  }

  auto tool = cli::makeScanTool(*target.target);
  if (!tool) return cli::fail("no driver for --device " + target.target->device);
  cli::installStopHandlers();
  auto reader = std::make_shared<TroubleCodeReader>(request, args.flag("--json"));
  cli::ScanSession session(tool, reader);
  reader->session = &session;
  // The engine bounds each part (start-up, then the reply); this is only a backstop.
  constexpr int kBackstopSeconds = 90;
  session.run(kBackstopSeconds);
  if (session.timeRanOut()) {
    return cli::fail("the adapter gave no answer within " + std::to_string(kBackstopSeconds) + " s", cli::kExitFailed);
  }
  return reader->exitStatus;
}

DRIVANTA_CLI_COMMAND(g_dtc, "dtc",
                     std::string("dtc ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink] [--pending | --permanent | --clear [--yes]] [--json] [--fast]",
                     runDtcCommand);

}  // namespace
