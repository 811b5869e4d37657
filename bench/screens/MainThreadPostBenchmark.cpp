// A call posted from another thread (the scan thread's way of reaching the
// screens) until it runs on the Qt main thread.
#include <QApplication>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/qt/QtRunLoop.h"

namespace {
using Clock = std::chrono::steady_clock;

void BM_PostFromScanThreadToQtMainThread(benchmark::State& state) {
  RunLoop& loop = mainRunLoop();
  std::mutex lock;
  std::condition_variable go;
  bool requested = false, stop = false;
  std::atomic<bool> ran{false};
  Clock::time_point posted, arrived;
  std::thread scanThread([&] {
    for (;;) {
      std::unique_lock<std::mutex> hold(lock);
      go.wait(hold, [&] { return requested || stop; });
      if (stop) return;
      requested = false;
      hold.unlock();
      posted = Clock::now();
      loop.post([&] {
        arrived = Clock::now();
        ran = true;
      });
    }
  });
  std::vector<double> latencies;
  for (auto _ : state) {
    ran = false;
    {
      std::lock_guard<std::mutex> hold(lock);
      requested = true;
    }
    go.notify_one();
    // The main thread waits in Qt's event loop, as the application's does.
    while (!ran) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    double seconds = std::chrono::duration<double>(arrived - posted).count();
    latencies.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
  }
  go.notify_one();
  scanThread.join();
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) state.counters["median_us"] = latencies[latencies.size() / 2] * 1e6;
}
}  // namespace

BENCHMARK(BM_PostFromScanThreadToQtMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  installQtMainRunLoop();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
