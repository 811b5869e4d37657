// The default pacing against the fast one, on the real driver and elm327-sim over loopback:
// requests per second (at once, and with 30 ms units behind a 100 ms adapter wait), CPU per
// request, an idle fast scan's CPU share, and the time from startScan to initialised.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/elm327/ProcessCpu.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "scantool/elm327/ELM327.h"
#include "tests/support/Elm327Simulator.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::vector<int> kTenTargets{0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};

class Counter : public ScanToolDelegate {
 public:
  void scanToolDidInitialize(ScanTool&) override { initializedAt = Clock::now(); }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>&) override { ++answers; }
  void scanToolDidReceiveVoltage(ScanTool&, const std::string&) override { ++answers; }
  void scanDidCancel(ScanTool&) override { cancelled = true; }
  std::optional<Clock::time_point> initializedAt;
  std::size_t answers = 0;
  bool cancelled = false;
};

struct Run {
  double initSeconds = 0;
  double requestsPerSecond = 0;
  double cpuMicrosecondsPerRequest = 0;
  double cpuSharePercent = 0;
};

// One scan: initialise, then poll the targets (or nothing) for the given time.
Run scan(const std::vector<std::string>& simulatorArguments, bool fast, const std::vector<int>& targets,
         std::chrono::seconds measured) {
  Elm327Simulator simulator(simulatorArguments);
  auto tool = ScanTool::make<ELM327>();
  tool->setHost(simulator.host());
  tool->setPort(simulator.port());
  tool->setFastPolling(fast);
  auto counter = std::make_shared<Counter>();
  tool->setDelegate(counter);
  Run run;
  auto started = Clock::now();
  tool->startScan();
  mainRunLoop().runUntil([&] { return counter->initializedAt.has_value(); }, 20s);
  if (!counter->initializedAt) return run;
  run.initSeconds = std::chrono::duration<double>(*counter->initializedAt - started).count();
  if (!targets.empty()) tool->setSensorScanTargets(targets);
  mainRunLoop().runUntil([] { return false; }, 300ms);  // the first requests, and their counts learnt
  std::size_t answersBefore = counter->answers;
  double cpuBefore = processCpuSeconds();
  auto from = Clock::now();
  mainRunLoop().runUntil([] { return false; }, measured);
  double wall = std::chrono::duration<double>(Clock::now() - from).count();
  double cpu = processCpuSeconds() - cpuBefore;
  std::size_t answers = counter->answers - answersBefore;
  tool->cancelScan();
  mainRunLoop().runUntil([&] { return counter->cancelled; }, 5s);
  run.requestsPerSecond = static_cast<double>(answers) / wall;
  run.cpuMicrosecondsPerRequest = answers ? 1e6 * cpu / static_cast<double>(answers) : 0;
  run.cpuSharePercent = 100.0 * cpu / wall;
  return run;
}

const char* modeName(bool fast) { return fast ? "fast" : "default"; }

void BM_TenTargetsAtOnce(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  bool fast = state.range(0) != 0;
  for (auto _ : state) {
    Run run = scan({}, fast, kTenTargets, 5s);
    state.counters["requests_per_s"] = run.requestsPerSecond;
    state.counters["process_cpu_us_per_request"] = run.cpuMicrosecondsPerRequest;
    state.counters["init_ms"] = 1000 * run.initSeconds;
  }
  state.SetLabel(modeName(fast));
}
BENCHMARK(BM_TenTargetsAtOnce)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SlowUnitsBehindAnAdapterWait(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  bool fast = state.range(0) != 0;
  for (auto _ : state) {
    Run run = scan({"--ecu-ms", "30", "--adapter-wait-ms", "100"}, fast, kTenTargets, 5s);
    state.counters["requests_per_s"] = run.requestsPerSecond;
    state.counters["share_of_1_per_30ms"] = run.requestsPerSecond * 0.030;
  }
  state.SetLabel(modeName(fast));
}
BENCHMARK(BM_SlowUnitsBehindAnAdapterWait)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleFastScan(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  for (auto _ : state) {
    Run run = scan({}, true, {}, 10s);
    state.counters["cpu_share_percent"] = run.cpuSharePercent;
  }
}
BENCHMARK(BM_IdleFastScan)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
