// drivanta-cli monitors: the on-board monitors' test results (service 06), failures first.
#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "scantool/NegativeResponse.h"
#include "sensors/MonitorTestsWalk.h"
#include "sensors/UnitMessage.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServiceRequestReader.h"

namespace {

class MonitorTestReader : public cli::ServiceRequestReader {
 public:
  using ServiceRequestReader::ServiceRequestReader;

 private:
  void start(ScanTool& tool) override {
    _walk.emplace(ScanTool::isCANProtocol(tool.scanToolProtocol()));
    askNext(tool);
  }

  void askNext(ScanTool& tool) {
    auto id = _walk->idToAsk();
    if (!id) {
      print();
      return done();
    }
    ask(tool, "the monitor test request", [id](ScanTool& t) { t.getMonitorTestResults(*id); });
  }

  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override {
    std::vector<UnitMessage> messages;
    if (records) {
      if (auto refusal = refusalOfService(*records, kScanToolModeRequestOnBoardMonitoringTestResults)) {
        return stop(negativeResponseText(*refusal));
      }
      messages = unitMessagesOf(*records);
    }
    if (auto problem = _walk->take(messages)) {
      return stop("the car's answer to the monitor test request could not be read: " + *problem);
    }
    askNext(tool);
  }

  static std::string hexText(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
  }

  static nlohmann::ordered_json jsonOf(const MonitorTestResult& test) {
    nlohmann::ordered_json item;
    if (test.componentId) {
      item["tid"] = hexText(test.tid);
      item["componentId"] = hexText(*test.componentId);
    } else {
      item["mid"] = hexText(test.mid);
      item["tid"] = hexText(test.tid);
    }
    item["monitor"] = monitorOfTest(test);
    item["test"] = monitorTestName(test.tid);
    item["value"] = test.value;
    item["min"] = test.minimum ? nlohmann::ordered_json(*test.minimum) : nlohmann::ordered_json();
    item["max"] = test.maximum ? nlohmann::ordered_json(*test.maximum) : nlohmann::ordered_json();
    item["unit"] = test.unit;
    if (!test.componentId) item["unitAndScaling"] = hexText(test.unitAndScaling);
    item["scalingKnown"] = test.scalingKnown;
    item["passed"] = test.passed;
    return item;
  }

  void print() {
    std::vector<MonitorTestResult> tests = _walk->results();
    auto failed = static_cast<std::size_t>(std::count_if(tests.begin(), tests.end(), [](const auto& test) { return !test.passed; }));
    if (json()) {
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (const auto& test : tests) items.push_back(jsonOf(test));
      std::printf("%s\n", cli::jsonText({{"failed", failed}, {"tests", items}}).c_str());
      std::fflush(stdout);
      return;
    }
    if (tests.empty()) {
      std::printf("The car reports no monitor test results.\n");
      std::fflush(stdout);
      return;
    }
    std::printf("%zu of %zu test%s failed.\n", failed, tests.size(), tests.size() == 1 ? "" : "s");
    for (const auto& test : tests) {
      const char* limits = test.minimum && test.maximum ? "limits" : "limit";
      const char* unknown = !test.scalingKnown ? (test.componentId ? " [raw: scaled as the maker chose]" : " [raw: unit and scaling not known]") : "";
      std::printf("%-7s %s: %s: %s (%s %s)%s\n", test.passed ? "passed" : "FAILED", monitorOfTest(test).c_str(),
                  monitorTestName(test.tid).c_str(), monitorTestValueText(test).c_str(), limits,
                  monitorTestLimitsText(test).c_str(), unknown);
    }
    std::fflush(stdout);
  }

  std::optional<MonitorTestsWalk> _walk;
};

int runMonitorsCommand(const std::vector<std::string>& argv) { return cli::runServiceRequests<MonitorTestReader>(argv); }

DRIVANTA_CLI_COMMAND(g_monitors, "monitors",
                     std::string("monitors ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink] [--json] [--fast]",
                     runMonitorsCommand);

}  // namespace
