// The sensor row's cost: one repaint of a 320 x 130 row at scale 2, and a reply delivered
// to the dashboard until its row has painted. Run offscreen:
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 build/bench/livescreens/live_screens_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/QtRunLoop.h"
#include "scantool/ScanTool.h"
#include "screens/dashboard/CarDashboardViewController.h"
#include "screens/dashboard/SensorDisplayCell.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/Animation.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "sensors/Sensor.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace {

ScanToolResponsePtr rpmReply(std::uint16_t raw) {
  auto response = std::make_shared<ScanToolResponse>();
  response->setMode(0x41);
  response->setPid(0x0C);
  response->setData(Bytes{static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw & 0xFF)});
  return response;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void BM_SensorRowRepaintAtScale2(benchmark::State& state) {
  std::shared_ptr<Sensor> rpm = Sensor::sensorForPID(0x0C);
  for (std::uint16_t i = 0; i < 40; ++i) rpm->setCurrentResponse(rpmReply(static_cast<std::uint16_t>(3000 + 97 * i)));
  SensorDisplayCellView view;
  view.resize(320, 130);
  QImage image(640, 260, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  for (auto _ : state) {
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_SensorRowRepaintAtScale2)->Unit(benchmark::kMicrosecond);

// A dashboard on the simulator with its polling stopped: each iteration hands it one reply
// and runs the event loop until the row has painted.
void BM_ReplyToRowPainted(benchmark::State& state) {
  TemporaryHome home;
  Elm327Simulator simulator;
  SettingsManager::defaultManager().setScanToolIPAddress(simulator.host());
  SettingsManager::defaultManager().setScanToolPortNumber(simulator.port());
  auto* root = new Screen;
  AppWindow window(root);
  window.show();
  auto* dashboard = new CarDashboardViewController(nullptr);
  window.navigationController()->pushScreen(dashboard, false);
  if (!pumpUntil([&] { return !dashboard->initializingScanTool() && !dashboard->rows().keys.empty(); })) {
    state.SkipWithError("the dashboard did not initialise");
    return;
  }
  ScanTool& tool = *dashboard->scanTool();
  tool.setSensorScanTargets(std::nullopt);
  pumpFor(std::chrono::milliseconds(200));
  const SensorTableViewDescriptor* row = dashboard->rows().find("0C-1");
  auto* cell = qobject_cast<SensorDisplayCell*>(dashboard->tableView()->cellForRow({0, static_cast<int>(row->tableViewRow)}));
  dashboard->tableView()->scrollToRow({0, static_cast<int>(row->tableViewRow)});
  PaintCounter counter;
  cell->sensorView()->installEventFilter(&counter);
  PaintCounter windowPaints;
  window.installEventFilter(&windowPaints);
  PaintCounter headerPaints;
  dashboard->headerView()->installEventFilter(&headerPaints);
  std::uint16_t raw = 3000;
  for (auto _ : state) {
    int before = counter.paints;
    raw = static_cast<std::uint16_t>(raw + 37);
    dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{rpmReply(raw)});
    while (counter.paints == before) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  state.counters["windowPaints"] = benchmark::Counter(windowPaints.paints, benchmark::Counter::kAvgIterations);
  state.counters["headerPaints"] = benchmark::Counter(headerPaints.paints, benchmark::Counter::kAvgIterations);
  tool.cancelScan();
}
BENCHMARK(BM_ReplyToRowPainted)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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
