// A resize of the window to its first painted frame: the car list with a dashboard live on
// the adapter simulator beside it (or over it in one pane), resized across the two-pane
// width and within it. Each iteration resizes, then runs the event loop until the window
// has painted and the paint has been handed on. Run offscreen at the scale to measure:
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 build/bench/screens/resize_benchmark
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/QtRunLoop.h"
#include "screens/carlist/RootViewController.h"
#include "screens/dashboard/CarDashboardViewController.h"
#include "screens/kit/Animation.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "storage/CarObjectCacheManager.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace {

class WindowPaints : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void BM_ResizeToFirstPaintedFrame(benchmark::State& state) {
  const QSize from(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const QSize to(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  TemporaryHome home;
  Elm327Simulator simulator;
  auto& settings = SettingsManager::defaultManager();
  settings.setScanToolIPAddress(simulator.host());
  settings.setScanToolPortNumber(simulator.port());
  settings.setPreviouslyRun(true);
  auto car = CarObject::newCar();
  car->setName(std::string("Benchmark car"));
  CarObjectCacheManager::defaultCacheManager().addCar(car);
  auto* list = new RootViewController;
  AppWindow window(list);
  window.resize(from);
  window.show();
  list->pushDashboardView(car);
  auto* dashboard = dynamic_cast<CarDashboardViewController*>(window.navigationController()->topScreen());
  if (!dashboard || !pumpUntil([&] { return !dashboard->initializingScanTool() && !dashboard->rows().keys.empty(); })) {
    state.SkipWithError("the dashboard did not initialise");
    return;
  }
  pumpFor(std::chrono::milliseconds(500));
  WindowPaints painted;
  window.installEventFilter(&painted);
  for (auto _ : state) {
    const int before = painted.paints;
    QElapsedTimer timer;
    timer.start();
    window.resize(to);
    while (painted.paints == before) QCoreApplication::processEvents(QEventLoop::AllEvents);
    bool handedOn = false;
    QTimer::singleShot(0, [&] { handedOn = true; });
    while (!handedOn) QCoreApplication::processEvents(QEventLoop::AllEvents);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    window.resize(from);
    pumpFor(std::chrono::milliseconds(20));
  }
  dashboard->scanTool()->cancelScan();
  pumpFor(std::chrono::milliseconds(100));
}
// Across the two-pane width both ways, and within two panes (a laptop window maximised).
BENCHMARK(BM_ResizeToFirstPaintedFrame)
    ->Args({320, 480, 1280, 800})
    ->Args({1280, 800, 320, 480})
    ->Args({1024, 600, 1920, 1080})
    ->Args({800, 480, 1024, 600})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  installQtMainRunLoop();
  setAnimationsEnabled(false);
  diagnosticlog::setEchoToStandardError(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
