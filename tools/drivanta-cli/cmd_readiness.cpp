// drivanta-cli readiness: whether the car is ready for an emissions inspection, from its
// on-board monitors since the codes were cleared (PID 01 01) and in this drive cycle (01 41).
#include <cstdio>

#include <nlohmann/json.hpp>

#include "scantool/NegativeResponse.h"
#include "sensors/Readiness.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServiceRequestReader.h"

namespace {

constexpr std::uint8_t kMonitorStatusPid = 0x01;
constexpr std::uint8_t kDriveCycleMonitorPid = 0x41;

class ReadinessReader : public cli::ServiceRequestReader {
 public:
  using ServiceRequestReader::ServiceRequestReader;

 private:
  void start(ScanTool& tool) override {
    ask(tool, "the readiness request", [](ScanTool& t) { t.getCurrentData(kMonitorStatusPid); });
  }

  // The data of each unit's answer for the PID; a refusal is a failure.
  std::optional<std::vector<Bytes>> answersFor(std::uint8_t pid, const std::optional<ScanToolResponseList>& records) {
    std::vector<Bytes> answers;
    if (!records) return answers;
    if (auto refusal = refusalOfService(*records, kScanToolModeRequestCurrentPowertrainDiagnosticData)) {
      stop(negativeResponseText(*refusal));
      return std::nullopt;
    }
    for (const auto& record : *records) {
      if (record->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData && record->pid() == pid && record->data()) {
        answers.push_back(*record->data());
      }
    }
    return answers;
  }

  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override {
    if (!_sinceClear) return sinceClearAnswered(tool, records);
    auto answers = answersFor(kDriveCycleMonitorPid, records);
    if (!answers) return;
    _thisDriveCycle = driveCycleOfUnits(*answers, _sinceClear->ignition);
    print();
    done();
  }

  void sinceClearAnswered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) {
    auto answers = answersFor(kMonitorStatusPid, records);
    if (!answers) return;
    _sinceClear = readinessOfUnits(*answers);
    if (!_sinceClear) return stop("the car did not report its monitors (PID 01 01)");
    if (!tool.isService01PIDSupported(kDriveCycleMonitorPid)) {
      print();
      return done();
    }
    ask(tool, "the drive-cycle readiness request", [](ScanTool& t) { t.getCurrentData(kDriveCycleMonitorPid); });
  }

  const char* driveCycleState(std::size_t index) const {
    if (!_thisDriveCycle || index >= _thisDriveCycle->size()) return nullptr;
    MonitorState state = (*_thisDriveCycle)[index].state;
    return state == MonitorState::NotSupported ? "not enabled" : monitorStateText(state);
  }

  void print() {
    const Readiness& readiness = *_sinceClear;
    bool ready = readyForInspection(readiness);
    if (json()) {
      nlohmann::ordered_json monitors = nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < readiness.monitors.size(); ++i) {
        const char* cycle = driveCycleState(i);
        monitors.push_back({{"name", readiness.monitors[i].name},
                            {"sinceClear", monitorStateText(readiness.monitors[i].state)},
                            {"thisDriveCycle", cycle ? nlohmann::ordered_json(cycle) : nlohmann::ordered_json(nullptr)}});
      }
      std::printf("%s\n", cli::jsonText({{"ready", ready},
                                         {"verdict", readinessVerdict(readiness)},
                                         {"milOn", readiness.milOn},
                                         {"storedCodes", readiness.storedCodeCount},
                                         {"ignition", readiness.ignition == Ignition::Spark ? "spark" : "compression"},
                                         {"monitors", monitors}})
                                  .c_str());
      std::fflush(stdout);
      return;
    }
    std::printf("%s.\n", readinessVerdict(readiness).c_str());
    std::printf("Check engine light: %s, %d stored code%s\n", readiness.milOn ? "on" : "off", readiness.storedCodeCount,
                readiness.storedCodeCount == 1 ? "" : "s");
    auto row = [](const std::string& name, const char* sinceClear, const char* thisCycle) {
      if (thisCycle) std::printf("%-24s %-15s %s\n", name.c_str(), sinceClear, thisCycle);
      else std::printf("%-24s %s\n", name.c_str(), sinceClear);
    };
    row("Monitor", "Since clear", _thisDriveCycle ? "This drive cycle" : nullptr);
    for (std::size_t i = 0; i < readiness.monitors.size(); ++i) {
      row(readiness.monitors[i].name, monitorStateText(readiness.monitors[i].state), driveCycleState(i));
    }
    if (!_thisDriveCycle) std::printf("(The car does not report this drive cycle's monitors.)\n");
    std::fflush(stdout);
  }

  std::optional<Readiness> _sinceClear;
  std::optional<std::vector<MonitorStatus>> _thisDriveCycle;
};

int runReadinessCommand(const std::vector<std::string>& argv) { return cli::runServiceRequests<ReadinessReader>(argv); }

DRIVANTA_CLI_COMMAND(g_readiness, "readiness",
                     std::string("readiness ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink] [--json] [--fast]",
                     runReadinessCommand);

}  // namespace
