// Requests per second of the ELM327 driver over a serial line: the simulator on a pty,
// which gives every byte the time the line's rate takes (10 bits a byte at 8N1), so the
// figures can be held against the line's limit (3,840 bytes/s at 38400 baud).
//
//   serial_bench [--benchmark_filter=...]
// Counters: requests_per_s, wire_bytes_per_s, line_use_percent, bytes_per_request.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SerialStreams.h"
#include "scantool/WifiScanTool.h"
#include "tests/support/PtySimulator.h"

using namespace std::chrono_literals;

namespace {

std::atomic<long long> g_wireBytes{0};

// Counts the bytes that cross the line, both ways.
template <typename Side>
class Counting : public Side {
 public:
  explicit Counting(std::shared_ptr<Side> inner) : _inner(std::move(inner)) {}
  void open() override { _inner->open(); }
  void close() override { _inner->close(); }
  StreamStatus status() override { return _inner->status(); }
  std::optional<PlatformError> error() const override { return _inner->error(); }

 protected:
  ssize_t counted(ssize_t n) {
    if (n > 0) g_wireBytes += n;
    return n;
  }
  std::shared_ptr<Side> _inner;
};

class CountingInput : public Counting<InputStream> {
 public:
  using Counting::Counting;
  bool hasBytesAvailable() override { return _inner->hasBytesAvailable(); }
  ssize_t read(std::uint8_t* buffer, std::size_t capacity) override { return counted(_inner->read(buffer, capacity)); }
};

class CountingOutput : public Counting<OutputStream> {
 public:
  using Counting::Counting;
  ssize_t write(const std::uint8_t* bytes, std::size_t length) override { return counted(_inner->write(bytes, length)); }
  bool hasSpaceAvailable() override { return _inner->hasSpaceAvailable(); }
};

class CountingDelegate : public ScanToolDelegate {
 public:
  void scanToolDidInitialize(ScanTool& tool) override {
    initialized = true;
    tool.setSensorScanTargets(targets);
  }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>&) override { ++requests; }
  void scanToolDidReceiveVoltage(ScanTool&, const std::string&) override { ++requests; }
  void scanDidCancel(ScanTool&) override { cancelled = true; }
  std::vector<int> targets{0x0C, 0x0D, 0x05, 0x11};
  bool initialized = false;
  bool cancelled = false;
  long long requests = 0;
};

// state.range(0): the line's rate; state.range(1): 1 for the shipped pacing, 0 for none
// (no write pause, 1 ms cycle) to show what the line itself allows.
void BM_SerialPolling(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  auto folder = std::filesystem::temp_directory_path() / ("serial-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const int rate = static_cast<int>(state.range(0));
  const bool shippedPacing = state.range(1) == 1;
  for (auto _ : state) {
    PtySimulator simulator(folder);
    auto tool = ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327);
    static_cast<WifiScanTool&>(*tool).setStreamPairMaker([device = simulator.devicePath(), rate] {
      StreamPair line = makeSerialStreamPair(device, rate);
      return StreamPair{std::make_shared<CountingInput>(line.input), std::make_shared<CountingOutput>(line.output)};
    });
    ScanToolPacing pacing;
    if (!shippedPacing) {
      pacing.cycle = 1ms;
      pacing.writePause = 0ms;
    }
    tool->setPacing(pacing);
    auto delegate = std::make_shared<CountingDelegate>();
    tool->setDelegate(delegate);
    tool->startScan();
    mainRunLoop().runUntil([&] { return delegate->initialized; }, 20s);
    mainRunLoop().runUntil([] { return false; }, 2s);  // settle into polling
    long long requestsBefore = delegate->requests, bytesBefore = g_wireBytes.load();
    auto started = std::chrono::steady_clock::now();
    mainRunLoop().runUntil([] { return false; }, 10s);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double requests = static_cast<double>(delegate->requests - requestsBefore);
    double bytes = static_cast<double>(g_wireBytes.load() - bytesBefore);
    tool->cancelScan();
    mainRunLoop().runUntil([&] { return delegate->cancelled; }, 5s);
    state.counters["requests_per_s"] = requests / seconds;
    state.counters["wire_bytes_per_s"] = bytes / seconds;
    state.counters["bytes_per_request"] = requests > 0 ? bytes / requests : 0;
    state.counters["line_use_percent"] = 100.0 * (bytes / seconds) / (rate / 10.0);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SerialPolling)
    ->ArgNames({"baud", "shipped_pacing"})
    ->Args({38400, 1})
    ->Args({38400, 0})
    ->Args({115200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
