// The real-time gauge screen over a running dashboard scan: targets, labels, the lamp image,
// recording and a dropped connection.
#include <gtest/gtest.h>

#include "screens/gauge/RealTimeGauge.h"
#include "screens/gauge/RealTimeGaugeViewController.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "storage/CarObject.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/livescreens/LiveScreenHarness.h"
#include "tests/livescreens/Replies.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

struct GaugeHarness {
  explicit GaugeHarness(std::vector<std::string> simulatorArguments = {}, const char* key = "05-1")
      : harness(std::move(simulatorArguments)), car(CarObject::newCar()) {
    EXPECT_TRUE(harness.showDashboard(car));
    const SensorTableViewDescriptor* row = harness.dashboard()->rows().find(key);
    EXPECT_NE(row, nullptr);
    if (row == nullptr) return;
    harness.dashboard()->pushRealTimeGaugeViewForSensor(row->sensor, row->isMeasurement2());
    uitest::pumpEvents(20);
    gauge = qobject_cast<RealTimeGaugeViewController*>(harness.navigation()->topScreen());
  }
  LiveScreenHarness harness;
  std::shared_ptr<CarObject> car;
  QPointer<RealTimeGaugeViewController> gauge;
};

std::vector<std::string> profileWithout03(const TemporaryHome& home) {
  return {"--profile", writeCarProfile(home.root(), {"01", "05", "0C"}, {"P0301"}, {}).string()};
}

}  // namespace

TEST(GaugeScreenTest, ShowsTheMeasurementAndRecordsForTheCar) {
  GaugeHarness shown;
  ASSERT_NE(shown.gauge, nullptr);
  EXPECT_EQ(shown.gauge->title(), "ECT");
  EXPECT_EQ(shown.gauge->sensorNameLabel()->text(), "Engine Coolant Temperature");
  EXPECT_EQ(shown.gauge->gaugeView()->minRange(), -40);
  ASSERT_TRUE(uitest::waitUntil([&] { return !shown.gauge->sensorValueLabel()->text().isEmpty(); }));
  EXPECT_FALSE(shown.gauge->sensorUnitsLabel()->text().isEmpty());
  EXPECT_TRUE(uitest::waitUntil([&] { return shown.gauge->fuelSystemLabel()->text() != "--"; }));
  EXPECT_TRUE(uitest::waitUntil([&] { return shown.gauge->batteryVoltageLabel()->text().endsWith("V"); }));
  std::size_t before = ScanToolResponseCacheManager::defaultCacheManager().responsesForCar(shown.car->carID())->size();
  EXPECT_TRUE(uitest::waitUntil([&] {
    return ScanToolResponseCacheManager::defaultCacheManager().responsesForCar(shown.car->carID())->size() > before;
  }));
}

TEST(GaugeScreenTest, WithoutFuelSystemStatusTheTargetsAreThePIDAndTheLamp) {
  TemporaryHome scratch;
  GaugeHarness shown(profileWithout03(scratch), "0C-1");
  ASSERT_NE(shown.gauge, nullptr);
  std::vector<int> targets{0x0C, 0x01};
  EXPECT_EQ(shown.harness.dashboard()->scanTool()->sensorScanTargets(), targets);
  uitest::pumpEvents(500);
  EXPECT_EQ(shown.gauge->fuelSystemLabel()->text(), "--");
  // The car keeps a stored code with the lamp on.
  EXPECT_TRUE(uitest::waitUntil([&] { return shown.gauge->milActivated(); }));
}

TEST(GaugeScreenTest, LampImageChangesOnlyWithTheLampState) {
  GaugeHarness shown;
  ASSERT_NE(shown.gauge, nullptr);
  ScanTool& tool = *shown.harness.dashboard()->scanTool();
  tool.setSensorScanTargets(std::nullopt);
  uitest::pumpEvents(200);
  int changes = shown.gauge->milImageChanges();
  bool wasOn = shown.gauge->milActivated();
  auto lampOn = ScanToolResponseList{reply(1, 0x01, {0x82, 0x07, 0x65, 0x00})};
  shown.gauge->scanToolDidReceiveResponse(tool, lampOn);
  shown.gauge->scanToolDidReceiveResponse(tool, lampOn);
  EXPECT_EQ(shown.gauge->milImageName(), "EngineStylized-ON.png");
  EXPECT_EQ(shown.gauge->milImageChanges(), changes + (wasOn ? 0 : 1));
  shown.gauge->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x01, {0x00, 0x07, 0x65, 0x00})});
  EXPECT_EQ(shown.gauge->milImageName(), "EngineStylized-OFF.png");
  EXPECT_EQ(shown.gauge->milImageChanges(), changes + (wasOn ? 1 : 2));
}

// "7F 01 78" (still working) comes before the real reply in the same answer: the value shows.
TEST(GaugeScreenTest, AValueAfterAStillWorkingReplyIsShown) {
  GaugeHarness shown({"--pending-on", "0C"}, "0C-1");
  ASSERT_NE(shown.gauge, nullptr);
  EXPECT_TRUE(uitest::waitUntil([&] {
    const QString value = shown.gauge->sensorValueLabel()->text();
    return !value.isEmpty() && value != "Loading...";
  })) << shown.gauge->sensorValueLabel()->text().toStdString();
}

// A parameter the adapter does not know ("?") or the car refuses says so on the gauge too.
TEST(GaugeScreenTest, AnUnknownOrRefusedParameterReadsNotAvailable) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {{"unknown", {"--error-on", "0C"}},
                                                                    {"refused", {"--answer", "010C=7F 01 31"}}};
  for (const auto& [what, arguments] : cases) {
    SCOPED_TRACE(what);
    GaugeHarness shown(arguments, "0C-1");
    ASSERT_NE(shown.gauge, nullptr);
    EXPECT_TRUE(uitest::waitUntil([&] { return shown.gauge->sensorValueLabel()->text() == "Not available"; }))
        << shown.gauge->sensorValueLabel()->text().toStdString();
  }
}

TEST(GaugeScreenTest, OtherServicesAreRecordedButNotShown) {
  GaugeHarness shown;
  ASSERT_NE(shown.gauge, nullptr);
  ScanTool& tool = *shown.harness.dashboard()->scanTool();
  tool.setSensorScanTargets(std::nullopt);
  uitest::pumpEvents(200);
  QString value = shown.gauge->sensorValueLabel()->text();
  auto stored = reply(3, 0, {0x01, 0x33});
  // Every hundredth reply empties the list into an upload file: stay clear of that one.
  ScanToolResponseCacheManager& cache = ScanToolResponseCacheManager::defaultCacheManager();
  if (cache.responsesForCar(shown.car->carID())->size() % ScanToolResponseCacheManager::kFlushThreshold ==
      ScanToolResponseCacheManager::kFlushThreshold - 1) {
    shown.gauge->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x05, {0x50})});
  }
  shown.car->setSynchronized(true);
  shown.gauge->scanToolDidReceiveResponse(tool, ScanToolResponseList{stored});
  EXPECT_EQ(shown.gauge->sensorValueLabel()->text(), value);
  auto recorded = cache.responsesForCar(shown.car->carID());
  ASSERT_TRUE(recorded && !recorded->empty());
  EXPECT_EQ(recorded->back(), stored);
  EXPECT_FALSE(shown.car->isSynchronized());
}

TEST(GaugeScreenTest, DroppedConnectionPopsToTheCarList) {
  GaugeHarness shown({"--drop-after", "60"});
  ASSERT_NE(shown.gauge, nullptr);
  ASSERT_TRUE(uitest::waitUntil([&] { return shown.harness.navigation()->topScreen() == shown.harness.root(); }, 15000));
  AlertView* alert = uitest::frontmostAlert(shown.harness.window());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "Scanner disconnected, please ensure your scanner is powered on and connected.");
}

TEST(CarDashboardTest, SleepGoesBackOneScreenWithoutAlert) {
  LiveScreenHarness harness;
  ASSERT_TRUE(harness.showDashboard(CarObject::newCar()));
  CarDashboardViewController* dashboard = harness.dashboard();
  ScanTool& tool = *dashboard->scanTool();
  dashboard->scanToolWillSleep(tool);
  dashboard->scanToolDidDisconnect(tool);
  uitest::pumpEvents(50);
  EXPECT_EQ(harness.navigation()->topScreen(), harness.root());
  EXPECT_EQ(uitest::frontmostAlert(harness.window()), nullptr);
}

// Wider than tall and at least 640 points: the graph stands beside the value, as high as the
// screen; otherwise it lies under the gauge as it always did.
TEST(GaugeScreenTest, TheGraphStandsBesideTheValueOnAWideScreen) {
  GaugeHarness shown({}, "0C-1");
  ASSERT_NE(shown.gauge, nullptr);
  RealTimeGaugeViewController* gauge = shown.gauge;
  struct Case {
    QSize size;
    bool beside;
  };
  for (const Case& c : {Case{{960, 556}, true}, Case{{1280, 756}, true}, Case{{640, 436}, true}, Case{{600, 436}, false},
                        Case{{700, 900}, false}, Case{{320, 436}, false}}) {
    SCOPED_TRACE(c.size.width());
    gauge->resize(c.size);
    uitest::pumpEvents(10);
    EXPECT_EQ(gauge->showsGraphBeside(), c.beside);
    const QRect graph = gauge->lineGraphView()->geometry();
    const QRect value = gauge->sensorValueLabel()->geometry();
    const QRect bar = gauge->gaugeView()->geometry();
    EXPECT_TRUE(gauge->rect().contains(graph));
    EXPECT_TRUE(gauge->rect().contains(gauge->fuelSystemLabel()->geometry()));
    if (c.beside) {
      EXPECT_GT(graph.left(), gauge->sensorUnitsLabel()->geometry().right());
      EXPECT_GT(graph.left(), bar.right());
      EXPECT_EQ(graph.height(), c.size.height() - 20);
      EXPECT_GE(graph.width(), 300);
    } else {
      EXPECT_GT(graph.top(), bar.bottom());
      EXPECT_EQ(graph.width(), c.size.width() - 20);
    }
    EXPECT_LT(value.bottom(), bar.top());
  }
  gauge->resize(320, 436);
  uitest::pumpEvents(10);
  EXPECT_EQ(gauge->lineGraphView()->geometry(), QRect(10, 174, 300, 162)) << "the phone's layout as before";
}
