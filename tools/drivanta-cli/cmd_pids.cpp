// drivanta-cli pids: the parameters Drivanta knows, or the ones a car supports.
#include <cstdio>
#include <set>
#include <string>

#include "platform/Paths.h"
#include "platform/VisibleText.h"
#include "sensors/CustomParameters.h"
#include "sensors/SensorDescriptor.h"
#include "sensors/SensorJson.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"
#include "tools/drivanta-cli/ScanSession.h"
#include "tools/drivanta-cli/TerminalText.h"

namespace {

std::string pidsText(const nlohmann::ordered_json& value) { return value.is_string() ? value.get<std::string>() : "-"; }

// "0 to 255"; "-" for a measurement without a range (a text value).
std::string pidsRange(const nlohmann::ordered_json& measurement) {
  if (!measurement["min"].is_number() || !measurement["max"].is_number()) return "-";
  return measurement["min"].dump() + " to " + measurement["max"].dump();
}

// One row per measurement, from the same table (and the same unit rules) the dashboard uses.
void printTable(const std::set<int>& only, bool metric, bool json) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  if (!json) std::printf("%-2s  %-44s  %-8s  %s\n", "ID", "NAME", "UNIT", "RANGE");
  for (const auto& row : g_sensorDescriptorTable) {
    if (!only.empty() && only.count(static_cast<int>(row.pid)) == 0) continue;
    if (row.measurement1.description == nullptr) continue;  // a bitmap or a reserved PID
    char pid[4];
    std::snprintf(pid, sizeof pid, "%02X", row.pid & 0xFF);
    for (const auto& m : measurementsJsonForPid(row.pid, metric)) {
      if (json) {
        rows.push_back({{"pid", pid}, {"name", m["name"]}, {"unit", m["unit"]}, {"min", m["min"]}, {"max", m["max"]}});
        continue;
      }
      std::printf("%s  %s  %s  %s\n", pid, cli::padded(pidsText(m["name"]), 44).c_str(), cli::padded(pidsText(m["unit"]), 8).c_str(),
                  pidsRange(m).c_str());
    }
  }
  if (json) std::printf("%s\n", cli::jsonText(rows).c_str());
}

// "-40", "3.5": the user's bounds as written, without a fraction they lack.
std::string pidsNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The user's own parameters, and each refused entry on standard error: status 1 when any was.
int printCustomTable(bool json) {
  auto folder = paths::configFolder();
  if (!folder) return cli::fail("the settings folder cannot be made", cli::kExitFailed);
  auto file = customParametersFile(*folder);
  auto loaded = loadCustomParameters(file);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  if (!json) std::printf("%-3s  %-4s  %-8s  %-36s  %-8s  %s\n", "SVC", "PID", "SHORT", "NAME", "UNIT", "RANGE");
  for (const auto& parameter : loaded.parameters) {
    std::string pid = parameter.pidText();
    std::string service = parameter.requestText().substr(0, 2);
    if (json) {
      rows.push_back({{"service", service}, {"pid", pid}, {"shortName", parameter.shortName}, {"name", parameter.name},
                      {"header", parameter.header ? nlohmann::ordered_json(*parameter.header) : nullptr},
                      {"formula", parameter.formula}, {"unit", parameter.unit}, {"min", parameter.min}, {"max", parameter.max}});
      continue;
    }
    std::printf("%-3s  %-4s  %s  %s  %s  %s to %s\n", service.c_str(), pid.c_str(),
                cli::padded(visibleText(parameter.shortName), 8).c_str(), cli::padded(visibleText(parameter.name), 36).c_str(),
                cli::padded(visibleText(parameter.unit), 8).c_str(), pidsNumber(parameter.min).c_str(),
                pidsNumber(parameter.max).c_str());
  }
  if (json) std::printf("%s\n", cli::jsonText(rows).c_str());
  for (const auto& refusal : loaded.refused) {
    std::fprintf(stderr, "drivanta-cli: %s: %s\n", visibleText(file.string()).c_str(), visibleText(refusal.text()).c_str());
  }
  return loaded.refused.empty() ? cli::kExitSuccess : cli::kExitFailed;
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
  cli::Arguments args(argv, cli::withScanTargetOptions({}), {"--supported", "--custom", "--metric", "--imperial", "--json", "--fast"});
  if (!args.ok()) return cli::fail(args.error());
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());
  bool metric = cli::metricUnits(args.flag("--metric"), args.flag("--imperial"));
  bool json = args.flag("--json");
  bool askCar = args.flag("--supported") || args.value("--host") || args.value("--port") || args.value("--device") ||
                args.value("--serial");
  if (args.flag("--custom")) {
    if (askCar) return cli::fail("--custom lists the custom-parameters.json file; it asks no car");
    return printCustomTable(json);
  }
  if (!askCar) {
    printTable({}, metric, json);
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
  if (!json) std::printf("%zu parameters supported\n", supported.size());
  printTable(supported, metric, json);
  return cli::kExitSuccess;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_pids, "pids",
                     std::string("pids [--supported ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink]] [--custom] [--json] [--metric|--imperial]  "
                     "(the parameters known, those the car supports, or the custom ones)",
                     pids);
