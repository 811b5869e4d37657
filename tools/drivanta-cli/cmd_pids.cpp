// drivanta-cli pids: the parameters Drivanta knows, or the ones a car supports.
#include <cstdio>
#include <set>
#include <string>

#include "sensors/SensorDescriptor.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"
#include "tools/drivanta-cli/ScanSession.h"
#include "tools/drivanta-cli/TerminalText.h"

namespace {

std::string rangeText(std::int32_t low, std::int32_t high) {
  if (low == kSensorNoRange || high == kSensorNoRange) return "-";
  return std::to_string(low) + " to " + std::to_string(high);
}

void printMeasurement(unsigned pid, const sensor_descriptor_t& m, bool metric) {
  if (m.description == nullptr) return;
  const char* unit = metric ? m.metricUnit : m.imperialUnit;
  std::string range = metric ? rangeText(m.minMetricValue, m.maxMetricValue)
                             : rangeText(m.minImperialValue, m.maxImperialValue);
  std::printf("%02X  %s  %s  %s\n", pid, cli::padded(m.description, 44).c_str(), cli::padded(unit ? unit : "-", 8).c_str(),
              range.c_str());
}

void printTable(const std::set<int>& only, bool metric) {
  std::printf("%-2s  %-44s  %-8s  %s\n", "ID", "NAME", "UNIT", "RANGE");
  for (const auto& row : g_sensorDescriptorTable) {
    if (!only.empty() && only.count(static_cast<int>(row.pid)) == 0) continue;
    printMeasurement(row.pid, row.measurement1, metric);
    printMeasurement(row.pid, row.measurement2, metric);
  }
}

// Initialises the adapter and keeps the supported list; ends at once after.
class SupportedReader : public ScanToolDelegate {
 public:
  cli::ScanSession* session = nullptr;
  std::optional<std::vector<int>> supported;
  std::string failure;
  void scanToolDidInitialize(ScanTool& tool) override {
    supported = tool.supportedSensors();
    session->finish();
  }
  void scanToolDidConnect(ScanTool&) override { _watch.connected(); }
  void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr&, const std::string& reply) override {
    _watch.adapterSaid(reply);
  }
  void scanToolDidFailToInitialize(ScanTool& tool) override { stop(_watch.failure(tool)); }
  void scanToolDidDisconnect(ScanTool&) override { stop("the adapter closed the connection"); }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override {
    stop(cli::adapterErrorText(error));
  }
  void scanDidCancel(ScanTool&) override { session->scanEnded(); }

 private:
  cli::InitialisationWatch _watch;
  void stop(const std::string& reason) {
    if (failure.empty()) failure = reason;
    session->finish();
  }
};

int pids(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, {"--device", "--host", "--port"}, {"--supported", "--metric", "--imperial"});
  if (!args.ok()) return cli::fail(args.error());
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());
  bool metric = cli::metricUnits(args.flag("--metric"), args.flag("--imperial"));
  bool askCar = args.flag("--supported") || args.value("--host") || args.value("--port") || args.value("--device");
  if (!askCar) {
    printTable({}, metric);
    return cli::kExitSuccess;
  }
  auto target = cli::readScanTarget(args);
  if (!target.target) return cli::fail(target.error);
  auto tool = cli::makeScanTool(*target.target);
  if (!tool) return cli::fail("no driver for --device " + target.target->device);
  cli::installStopHandlers();
  auto reader = std::make_shared<SupportedReader>();
  cli::ScanSession session(tool, reader);
  reader->session = &session;
  session.run(30);
  if (!reader->supported) {
    return cli::fail(reader->failure.empty() ? "interrupted" : reader->failure, cli::kExitFailed);
  }
  std::set<int> supported(reader->supported->begin(), reader->supported->end());
  supported.erase(0);  // the bitmap requests themselves are not parameters
  std::printf("%zu parameters supported\n", supported.size());
  printTable(supported, metric);
  return cli::kExitSuccess;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_pids, "pids",
                     "pids [--supported [--host H --port P] [--device elm327|kestrix|golink]] [--metric|--imperial]  "
                     "(the parameters known, or those the car supports)",
                     pids);
