// The scan engine's own costs: CPU of an idle scan, and event delivery latency from a
// driver's dispatch on the scan thread to the callback on the main thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "scantool/ScanTool.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A tool that initialises at once and has nothing to send: the loop only cycles.
class IdleTool : public ScanTool {
 public:
  IdleTool() : ScanTool(99) {}
  std::string scanToolName() const override { return "Idle"; }
  void open() override {}
  void close() override { setState(STATE_INITIALIZING); }
  void initScanTool() override {}
  void getResponse() override {
    if (scanToolState() == STATE_INITIALIZING) setState(STATE_IDLE);
  }
  void sendCommandInitCommand(const ScanToolCommandPtr&, bool) override {}
  ScanToolCommandPtr commandForGenericOBDPidData(std::uint8_t, std::uint8_t, const OptionalBytes&) override {
    return nullptr;
  }
  // Sends one voltage event carrying its dispatch time each idle cycle.
  std::atomic<bool> stamping{false};
  ScanToolCommandPtr commandForGetBatteryVoltage() override { return nullptr; }
  void stamp() {
    auto now = Clock::now().time_since_epoch().count();
    dispatchDelegate(ScanToolEvent::DidReceiveVoltage, std::to_string(now));
  }
};

class LatencyDelegate : public ScanToolDelegate {
 public:
  void scanToolDidReceiveVoltage(ScanTool&, const std::string& sentAt) override {
    auto sent = Clock::time_point(Clock::duration(std::stoll(sentAt)));
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  std::vector<double> latencies;
};

void BM_IdleScanCpuShare(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  for (auto _ : state) {
    auto tool = ScanTool::make<IdleTool>();
    tool->startScan();
    std::this_thread::sleep_for(200ms);  // past initialisation
    double cpuBefore = processCpuSeconds();
    auto wallBefore = Clock::now();
    std::this_thread::sleep_for(10s);
    double cpu = processCpuSeconds() - cpuBefore;
    double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    tool->cancelScan();
    state.counters["cpu_share_percent"] = 100.0 * cpu / wall;
  }
}
BENCHMARK(BM_IdleScanCpuShare)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DispatchLatency(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  auto tool = ScanTool::make<IdleTool>();
  auto delegate = std::make_shared<LatencyDelegate>();
  tool->setDelegate(delegate);
  const std::size_t events = 10000;
  for (auto _ : state) {
    delegate->latencies.clear();
    std::thread driver([&] {
      for (std::size_t i = 0; i < events; ++i) {
        tool->stamp();
        std::this_thread::sleep_for(100us);  // events arrive spread out, as replies do
      }
    });
    mainRunLoop().runUntil([&] { return delegate->latencies.size() == events; }, 60s);
    driver.join();
  }
  auto sorted = delegate->latencies;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_us"] = sorted[sorted.size() / 2];
  state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
}
BENCHMARK(BM_DispatchLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
