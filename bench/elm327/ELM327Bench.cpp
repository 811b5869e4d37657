// A running ELM327 scan with 10 targets against an adapter that answers at once:
// commands per second, the time from a reply's last byte to its callback, CPU share.
// The adapter here is a minimal in-process one, so that the moment it writes the
// prompt and the moment the callback runs are read from the same clock.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "bench/elm327/ProcessCpu.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "scantool/elm327/ELM327.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class InstantAdapter {
 public:
  InstantAdapter() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
  }
  ~InstantAdapter() {
    ::shutdown(_listener, SHUT_RDWR);
    ::close(_listener);
    _thread.join();
  }
  int port = 0;
  std::mutex lock;
  std::vector<Clock::time_point> promptTimes;  // of polled replies, in order
  std::atomic<bool> polling{false};

 private:
  static std::string answer(const std::string& command) {
    if (command == "AT WS" || command == "AT I") return "ELM327 v1.5";
    if (command == "AT E0") return "OK";
    if (command == "AT DPN") return "A6";
    if (command == "AT RV") return "12.6V";
    if (command == "01 00") return "41 00 BE 1F A8 12";
    return "41 " + command.substr(3) + " 1A F8";
  }
  void serve() {
    int client = ::accept(_listener, nullptr, nullptr);
    if (client < 0) return;
    std::string pending;
    char buffer[256];
    for (;;) {
      ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = pending.find('\r')) != std::string::npos) {
        std::string command = pending.substr(0, end);
        pending.erase(0, end + 1);
        std::string reply = answer(command) + "\r\r>";
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (polling) {
          std::lock_guard<std::mutex> hold(lock);
          promptTimes.push_back(Clock::now());
        }
        if (command == "AT DPN") polling = true;
      }
    }
    ::close(client);
  }
  int _listener;
  std::thread _thread;
};

class Recorder : public ScanToolDelegate {
 public:
  void scanToolDidInitialize(ScanTool& tool) override {
    tool.setSensorScanTargets(std::vector<int>{0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11});
    initialized = true;
  }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>&) override { note(); }
  void scanToolDidReceiveVoltage(ScanTool&, const std::string&) override { note(); }
  void scanDidCancel(ScanTool&) override { cancelled = true; }
  void note() { callbackTimes.push_back(Clock::now()); }
  std::vector<Clock::time_point> callbackTimes;
  bool initialized = false;
  bool cancelled = false;
};

void BM_ELM327ScanTenTargets(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  for (auto _ : state) {
    InstantAdapter adapter;
    auto tool = ScanTool::make<ELM327>();
    tool->setHost("127.0.0.1");
    tool->setPort(adapter.port);
    auto recorder = std::make_shared<Recorder>();
    tool->setDelegate(recorder);
    tool->startScan();
    mainRunLoop().runUntil([&] { return recorder->initialized; }, 20s);
    double cpuBefore = processCpuSeconds();
    auto start = Clock::now();
    mainRunLoop().runUntil([] { return false; }, 10s);
    auto end = Clock::now();
    double cpu = processCpuSeconds() - cpuBefore;
    tool->cancelScan();
    mainRunLoop().runUntil([&] { return recorder->cancelled; }, 5s);

    // Polled replies and their callbacks both count from the first poll, so the i-th
    // prompt belongs to the i-th callback.
    std::vector<double> latencies;
    std::size_t replies = 0;
    {
      std::lock_guard<std::mutex> hold(adapter.lock);
      for (std::size_t i = 0; i < recorder->callbackTimes.size() && i < adapter.promptTimes.size(); ++i) {
        if (recorder->callbackTimes[i] < start || recorder->callbackTimes[i] > end) continue;
        ++replies;
        latencies.push_back(
            std::chrono::duration<double, std::milli>(recorder->callbackTimes[i] - adapter.promptTimes[i]).count());
      }
    }
    double wall = std::chrono::duration<double>(end - start).count();
    std::sort(latencies.begin(), latencies.end());
    state.counters["commands_per_s"] = static_cast<double>(replies) / wall;
    state.counters["cpu_share_percent"] = 100.0 * cpu / wall;
    if (!latencies.empty()) {
      state.counters["last_byte_to_callback_median_ms"] = latencies[latencies.size() / 2];
      state.counters["last_byte_to_callback_p99_ms"] = latencies[latencies.size() * 99 / 100];
    }
  }
}
BENCHMARK(BM_ELM327ScanTenTargets)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
