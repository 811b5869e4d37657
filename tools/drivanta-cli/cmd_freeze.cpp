// drivanta-cli freeze: the freeze frame, the values a control unit kept when it stored a
// trouble code, read with the live data's table.
#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/VisibleText.h"
#include "scantool/NegativeResponse.h"
#include "sensors/FreezeFrame.h"
#include "sensors/SensorJson.h"
#include "sensors/TroubleCodeReply.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"
#include "tools/drivanta-cli/ServiceRequestReader.h"

namespace {

constexpr std::uint8_t kFrameZero = 0;

// One unit's answer to a freeze-frame request.
struct FrameAnswer {
  std::uint32_t unit = 0;
  FreezeFrameAnswer answer;
};

class FreezeFrameReader : public cli::ServiceRequestReader {
 public:
  FreezeFrameReader(bool json, std::optional<std::string> code, bool metric)
      : ServiceRequestReader(json), _wantedCode(std::move(code)), _metric(metric) {}

 private:
  void start(ScanTool& tool) override {
    ask(tool, "the freeze frame request", [](ScanTool& t) { t.getFreezeFrameData(kFreezeFrameTroubleCodePid, kFrameZero); });
  }

  // Each unit's answer for the PID; none after a refusal (then stopped).
  std::optional<std::vector<FrameAnswer>> answersFor(std::uint8_t pid, const std::optional<ScanToolResponseList>& records) {
    std::vector<FrameAnswer> answers;
    if (!records) return answers;
    if (auto refusal = refusalOfService(*records, kScanToolModeRequestPowertrainFreezeFrameData)) {
      stop(negativeResponseText(*refusal));
      return std::nullopt;
    }
    for (const auto& record : *records) {
      auto answer = freezeFrameAnswer(serviceMessageOf(*record));
      if (answer && answer->pid == pid && answer->frame == kFrameZero) answers.push_back({record->ecuAddress(), *answer});
    }
    return answers;
  }

  // The chosen unit's answer: by its address, or where the reply names no units, by its
  // place among those that answered (a unit without the PID says nothing).
  const FrameAnswer* chosenAnswer(const std::vector<FrameAnswer>& answers) const {
    if (answers.empty()) return nullptr;
    if (_unit != 0) {
      for (const auto& answer : answers) {
        if (answer.unit == _unit) return &answer;
      }
      return nullptr;
    }
    return &answers[std::min(_ordinal, answers.size() - 1)];
  }

  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override {
    if (!_code) return codeAnswered(tool, records);
    auto answers = answersFor(_asking, records);
    if (!answers) return;
    const FrameAnswer* mine = chosenAnswer(*answers);
    if (_asking % 0x20 == 0) {
      if (auto group = addFreezeFramePids(mine ? mine->answer.data : Bytes{}, _asking, _pids)) return askPid(tool, *group);
    } else if (mine) {
      _values.push_back(mine->answer);
    }
    if (_nextPid < _pids.size()) return askPid(tool, _pids[_nextPid++]);
    print();
    done();
  }

  void codeAnswered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) {
    auto answers = answersFor(kFreezeFrameTroubleCodePid, records);
    if (!answers) return;
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < answers->size(); ++i) {
      auto code = freezeFrameTroubleCode((*answers)[i].answer.data);
      if (!code) continue;
      stored.push_back(*code);
      if (_code || (_wantedCode && *code != *_wantedCode)) continue;
      _code = *code;
      _unit = (*answers)[i].unit;
      _ordinal = i;
    }
    if (!_code) return noFrame(stored);
    askPid(tool, 0x00);
  }

  void noFrame(const std::vector<std::string>& stored) {
    if (!_wantedCode) {
      if (json()) std::printf("%s\n", cli::jsonText({{"code", nullptr}, {"unit", nullptr}, {"values", nlohmann::ordered_json::array()}}).c_str());
      else std::printf("No freeze frame stored.\n");
      std::fflush(stdout);
      return done();
    }
    std::string others;
    for (const auto& code : stored) others += (others.empty() ? "" : ", ") + code;
    stop("the car has no freeze frame for " + *_wantedCode +
         (others.empty() ? std::string(" (it has none stored)") : " (it has one for " + others + ")"));
  }

  void askPid(ScanTool& tool, std::uint8_t pid) {
    _asking = pid;
    ask(tool, "the freeze frame request", [pid](ScanTool& t) { t.getFreezeFrameData(pid, kFrameZero); });
  }

  std::optional<std::string> unitText() const {
    if (_unit == 0) return std::nullopt;
    char text[12];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(_unit));
    return text;
  }

  void print() {
    if (json()) {
      nlohmann::ordered_json values = nlohmann::ordered_json::array();
      for (const auto& value : _values) {
        char pid[4];
        std::snprintf(pid, sizeof pid, "%02X", static_cast<unsigned>(value.pid));
        values.push_back({{"pid", pid}, {"measurements", measurementsJson(*liveDataRecordOf(value), _metric)}});
      }
      auto unit = unitText();
      std::printf("%s\n", cli::jsonText({{"code", *_code},
                                         {"unit", unit ? nlohmann::ordered_json(*unit) : nlohmann::ordered_json(nullptr)},
                                         {"values", values}})
                              .c_str());
      std::fflush(stdout);
      return;
    }
    auto unit = unitText();
    std::printf("Freeze frame of %s%s:\n", _code->c_str(), unit ? (", stored by " + *unit).c_str() : "");
    for (const auto& value : _values) {
      for (const auto& measurement : measurementsJson(*liveDataRecordOf(value), _metric)) {
        std::string text = measurement["text"].is_string() ? measurement["text"].get<std::string>() : "not available";
        std::string unitName = measurement["unit"].is_string() ? " " + measurement["unit"].get<std::string>() : "";
        std::printf("  %s: %s%s\n", measurement["name"].get<std::string>().c_str(), visibleText(text).c_str(), unitName.c_str());
      }
    }
    if (_values.empty()) std::printf("  (the frame holds no values)\n");
    std::fflush(stdout);
  }

  std::optional<std::string> _wantedCode;
  bool _metric;
  std::optional<std::string> _code;  // the code whose frame is read
  std::uint32_t _unit = 0;
  std::size_t _ordinal = 0;
  std::uint8_t _asking = 0;
  std::vector<std::uint8_t> _pids;
  std::size_t _nextPid = 0;
  std::vector<FreezeFrameAnswer> _values;
};

// "P0301", any letter case.
std::optional<std::string> troubleCodeArgument(const std::string& text) {
  if (text.size() != 5) return std::nullopt;
  std::string code;
  for (char c : text) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (code.find_first_of("PCBU") != 0 || code[1] < '0' || code[1] > '3') return std::nullopt;
  for (std::size_t i = 2; i < 5; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(code[i]))) return std::nullopt;
  }
  return code;
}

int runFreezeCommand(const std::vector<std::string>& argv) {
  return cli::runServiceRequestReader(argv, {"--code"}, {"--metric", "--imperial"}, [](const cli::Arguments& arguments,
                                                                                      std::string& usageError) {
    std::optional<std::string> code;
    if (auto text = arguments.value("--code")) {
      code = troubleCodeArgument(*text);
      if (!code) {
        usageError = "--code " + visibleText(*text) + " is not a trouble code like P0301";
        return std::shared_ptr<cli::ServiceRequestReader>();
      }
    }
    return std::shared_ptr<cli::ServiceRequestReader>(std::make_shared<FreezeFrameReader>(
        arguments.flag("--json"), code, cli::metricUnits(arguments.flag("--metric"), arguments.flag("--imperial"))));
  });
}

DRIVANTA_CLI_COMMAND(g_freeze, "freeze",
                     std::string("freeze ") + cli::kScanTargetUsage +
                         " [--device elm327|kestrix|golink] [--code P0301] [--json] [--metric|--imperial] [--fast]",
                     runFreezeCommand);

}  // namespace
