// drivanta-cli monitors: the on-board monitors' test results (service 06), failures first.
#include <algorithm>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "scantool/NegativeResponse.h"
#include "sensors/MonitorTests.h"
#include "sensors/SupportBitmap.h"
#include "sensors/TroubleCodeReply.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServiceRequestReader.h"

namespace {

constexpr std::uint8_t kLastMidGroup = 0xE0;

class MonitorTestReader : public cli::ServiceRequestReader {
 public:
  using ServiceRequestReader::ServiceRequestReader;

 private:
  void start(ScanTool& tool) override {
    if (!ScanTool::isCANProtocol(tool.scanToolProtocol())) {
      return stop("monitor test results are read on CAN cars only; this car's bus (" +
                  ScanTool::stringForProtocol(tool.scanToolProtocol()) + ") answers in an older layout");
    }
    askMid(tool, 0x00);
  }

  void askMid(ScanTool& tool, std::uint8_t mid) {
    _asking = mid;
    ask(tool, "the monitor test request", [mid](ScanTool& t) { t.getMonitorTestResults(mid); });
  }

  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override {
    std::vector<Bytes> messages;
    if (records) {
      if (auto refusal = refusalOfService(*records, kScanToolModeRequestOnBoardMonitoringTestResults)) {
        return stop(negativeResponseText(*refusal));
      }
      for (const auto& record : *records) {
        Bytes message = serviceMessageOf(*record);
        if (message.size() >= 2 && message[0] == 0x46 && message[1] == _asking) messages.push_back(message);
      }
    }
    if (_asking % 0x20 == 0) return groupAnswered(tool, messages);
    for (const auto& message : messages) {
      MonitorTestReading reading = readMonitorTests(message);
      if (!reading.problem.empty()) return stop("the car's answer to the monitor test request could not be read: " + reading.problem);
      _tests.insert(_tests.end(), reading.tests.begin(), reading.tests.end());
    }
    askNextMid(tool);
  }

  void groupAnswered(ScanTool& tool, const std::vector<Bytes>& messages) {
    bool more = false;
    for (const auto& message : messages) {
      SupportBitmap listed = listedInBitmap(Bytes(message.begin() + 2, message.end()), _asking);
      _mids.insert(listed.listed.begin(), listed.listed.end());
      more = more || listed.moreGroups;
    }
    if (more && _asking < kLastMidGroup) return askMid(tool, static_cast<std::uint8_t>(_asking + 0x20));
    askNextMid(tool);
  }

  void askNextMid(ScanTool& tool) {
    auto next = _mids.upper_bound(_lastAsked);
    if (next == _mids.end()) {
      print();
      return done();
    }
    _lastAsked = *next;
    askMid(tool, *next);
  }

  static std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
  }

  void print() {
    std::stable_sort(_tests.begin(), _tests.end(), [](const auto& a, const auto& b) { return !a.passed && b.passed; });
    auto failed = static_cast<std::size_t>(std::count_if(_tests.begin(), _tests.end(), [](const auto& test) { return !test.passed; }));
    if (json()) {
      nlohmann::ordered_json tests = nlohmann::ordered_json::array();
      for (const auto& test : _tests) {
        char mid[4], tid[4], scaling[4];
        std::snprintf(mid, sizeof mid, "%02X", static_cast<unsigned>(test.mid));
        std::snprintf(tid, sizeof tid, "%02X", static_cast<unsigned>(test.tid));
        std::snprintf(scaling, sizeof scaling, "%02X", static_cast<unsigned>(test.unitAndScaling));
        tests.push_back({{"mid", mid},
                         {"tid", tid},
                         {"monitor", monitorName(test.mid)},
                         {"test", monitorTestName(test.tid)},
                         {"value", test.value},
                         {"min", test.minimum},
                         {"max", test.maximum},
                         {"unit", test.unit},
                         {"unitAndScaling", scaling},
                         {"scalingKnown", test.scalingKnown},
                         {"passed", test.passed}});
      }
      std::printf("%s\n", cli::jsonText({{"failed", failed}, {"tests", tests}}).c_str());
      std::fflush(stdout);
      return;
    }
    if (_tests.empty()) {
      std::printf("The car reports no monitor test results.\n");
      std::fflush(stdout);
      return;
    }
    std::printf("%zu of %zu test%s failed.\n", failed, _tests.size(), _tests.size() == 1 ? "" : "s");
    for (const auto& test : _tests) {
      std::string unit = test.unit.empty() ? "" : " " + test.unit;
      std::printf("%-7s %s: %s: %s%s (limits %s to %s%s)%s\n", test.passed ? "passed" : "FAILED", monitorName(test.mid).c_str(),
                  monitorTestName(test.tid).c_str(), number(test.value).c_str(), unit.c_str(), number(test.minimum).c_str(),
                  number(test.maximum).c_str(), unit.c_str(), test.scalingKnown ? "" : " [raw: unit and scaling not known]");
    }
    std::fflush(stdout);
  }

  std::uint8_t _asking = 0;
  std::uint8_t _lastAsked = 0;
  std::set<std::uint8_t> _mids;  // over every unit that answered
  std::vector<MonitorTestResult> _tests;
};

int runMonitorsCommand(const std::vector<std::string>& argv) { return cli::runServiceRequests<MonitorTestReader>(argv); }

DRIVANTA_CLI_COMMAND(g_monitors, "monitors",
                     std::string("monitors ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink] [--json] [--fast]",
                     runMonitorsCommand);

}  // namespace
