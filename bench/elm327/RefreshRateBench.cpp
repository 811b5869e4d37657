// What fast polling delivers per target: PID values per second, each PID's refresh rate,
// the share of the adapter's commands that were the targets, and the process CPU per
// answered command, for 2, 6 and 10 targets; over TCP and over a 38400-baud serial line
// (the simulator on a pty, which takes the line's time for every byte); with the
// simulator answering at once and behind 30 ms units and a 100 ms adapter wait; one PID
// per request (the simulator refusing several) against several per request.
//
//   refresh_rate_bench [--benchmark_filter=...]
// Counters: pid_values_per_s, slowest_pid_hz, fastest_pid_hz, target_share_percent,
// cpu_us_per_command, commands_per_s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/elm327/ProcessCpu.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "scantool/ScanToolConnection.h"
#include "scantool/elm327/ELM327.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/PtySimulator.h"

using namespace std::chrono_literals;

namespace {

const std::vector<int> kTargets{0x0C, 0x0D, 0x05, 0x0F, 0x10, 0x11, 0x04, 0x06, 0x07, 0x0E};

class ValueCounter : public ScanToolDelegate {
 public:
  void scanToolDidInitialize(ScanTool&) override { initialized = true; }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& list) override {
    if (!list) return;
    for (const auto& record : *list) {
      if (record->mode() == 1) ++values[record->pid()];
    }
  }
  void scanDidCancel(ScanTool&) override { cancelled = true; }
  bool initialized = false;
  bool cancelled = false;
  std::map<std::uint32_t, long long> values;
};

// The commands the simulator has received: one line each in its trace, service 01 ones apart.
struct CommandCount {
  long long all = 0, service01 = 0;
};
CommandCount countCommands(const std::filesystem::path& trace) {
  CommandCount count;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    ++count.all;
    if (line.rfind("01", 0) == 0) ++count.service01;
  }
  return count;
}

enum Link { kTcp = 0, kSerial38400 = 1 };

// state.range: link, targets, slow car (0 at once, 1 behind 30 ms units and a 100 ms
// adapter wait), several PIDs per request (0: refused by the simulator, 1: answered).
void BM_RefreshRate(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  const auto link = static_cast<Link>(state.range(0));
  const auto targetCount = static_cast<std::size_t>(state.range(1));
  const bool slowCar = state.range(2) != 0, multiPid = state.range(3) != 0;
  auto folder = std::filesystem::temp_directory_path() / ("refresh-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto trace = folder / "trace";
  std::vector<std::string> arguments{"--trace", trace.string()};
  if (slowCar) arguments.insert(arguments.end(), {"--ecu-ms", "30", "--adapter-wait-ms", "100"});
  if (!multiPid) arguments.push_back("--no-multi-pid");
  const std::vector<int> targets(kTargets.begin(), kTargets.begin() + static_cast<long>(targetCount));

  for (auto _ : state) {
    std::filesystem::remove(trace);
    std::unique_ptr<Elm327Simulator> tcp;
    std::unique_ptr<PtySimulator> pty;
    ScanToolConnection connection;
    if (link == kTcp) {
      tcp = std::make_unique<Elm327Simulator>(arguments);
      connection.host = tcp->host();
      connection.port = tcp->port();
    } else {
      pty = std::make_unique<PtySimulator>(folder, arguments);
      connection.kind = ScanToolConnection::Kind::Serial;
      connection.serialDevice = pty->devicePath();
      connection.baudRate = 38400;
    }
    auto tool = ScanTool::make<ELM327>();
    connectScanTool(*tool, connection);
    tool->setFastPolling(true);
    auto counter = std::make_shared<ValueCounter>();
    tool->setDelegate(counter);
    tool->startScan();
    mainRunLoop().runUntil([&] { return counter->initialized; }, 30s);
    if (!counter->initialized) {
      state.SkipWithError("the scan did not initialise");
      break;
    }
    tool->setSensorScanTargets(targets);
    mainRunLoop().runUntil([] { return false; }, 2s);  // counts and multi-PID learnt
    auto valuesBefore = counter->values;
    CommandCount commandsBefore = countCommands(trace);
    double cpuBefore = processCpuSeconds();
    auto from = std::chrono::steady_clock::now();
    mainRunLoop().runUntil([] { return false; }, 8s);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    double cpu = processCpuSeconds() - cpuBefore;
    CommandCount commandsAfter = countCommands(trace);
    tool->cancelScan();
    mainRunLoop().runUntil([&] { return counter->cancelled; }, 5s);

    double total = 0, slowest = 1e9, fastest = 0;
    for (int pid : targets) {
      auto key = static_cast<std::uint32_t>(pid);
      double rate = static_cast<double>(counter->values[key] - valuesBefore[key]) / seconds;
      total += rate;
      slowest = std::min(slowest, rate);
      fastest = std::max(fastest, rate);
    }
    auto commands = static_cast<double>(commandsAfter.all - commandsBefore.all);
    auto targetCommands = static_cast<double>(commandsAfter.service01 - commandsBefore.service01);
    state.counters["pid_values_per_s"] = total;
    state.counters["slowest_pid_hz"] = slowest;
    state.counters["fastest_pid_hz"] = fastest;
    state.counters["commands_per_s"] = commands / seconds;
    state.counters["target_share_percent"] = commands > 0 ? 100.0 * targetCommands / commands : 0;
    state.counters["cpu_us_per_command"] = commands > 0 ? 1e6 * cpu / commands : 0;
  }
  std::filesystem::remove_all(folder);
}

void refreshRateCases(benchmark::internal::Benchmark* bench) {
  for (int link : {kTcp, kSerial38400})
    for (int slowCar : {0, 1})
      for (int multiPid : {0, 1})
        for (int targets : {2, 6, 10}) bench->Args({link, targets, slowCar, multiPid});
}
BENCHMARK(BM_RefreshRate)
    ->ArgNames({"serial", "targets", "slow_car", "multi_pid"})
    ->Apply(refreshRateCases)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
