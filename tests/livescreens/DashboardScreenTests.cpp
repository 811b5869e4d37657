// The car dashboard against the adapter simulator: rows, live values, recording, the lamp,
// fuel economy, the gauge round trip and a dropped connection.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "screens/dashboard/DashboardRows.h"
#include "screens/dashboard/SensorDisplayCell.h"
#include "screens/gauge/RealTimeGaugeViewController.h"
#include "screens/harness/screenshots/LayoutCheck.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Spinner.h"
#include "screens/kit/TableView.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/kit/Label.h"
#include "platform/Files.h"
#include "storage/CarObject.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "storage/SqliteDatabase.h"
#include "app/SettingsManager.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/livescreens/LiveScreenHarness.h"
#include "tests/livescreens/Replies.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

std::shared_ptr<CarObject> namedCar(const std::string& name) {
  auto car = CarObject::newCar();
  car->setName(name);
  return car;
}

std::vector<std::string> profileFor(const TemporaryHome& home, const std::vector<std::string>& pids,
                                    const std::vector<std::string>& stored = {},
                                    const std::vector<std::string>& pending = {}) {
  return {"--profile", writeCarProfile(home.root(), pids, stored, pending).string()};
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

TEST(CarDashboardTest, LoadingRowWhileTheAdapterInitialises) {
  LiveScreenHarness harness({"--search-ms", "1500"});
  ASSERT_TRUE(harness.showDashboard(namedCar("Blue Hatchback"), false));
  CarDashboardViewController* dashboard = harness.dashboard();
  EXPECT_EQ(dashboard->title(), "Blue Hatchback");
  EXPECT_TRUE(dashboard->initializingScanTool());
  EXPECT_EQ(dashboard->tableView()->numberOfRows(0), 1);
  EXPECT_EQ(dashboard->tableView()->cellForRow({0, 0}), dashboard->loadingCell());
  EXPECT_TRUE(uitest::waitUntil([&] { return dashboard->loadingCell()->loadingLabel()->text() == "Waiting for Car"; }));
  EXPECT_EQ(dashboard->headerView()->statusText(), "Scanning");
}

TEST(CarDashboardTest, RowsFollowTheSupportedPIDs) {
  TemporaryHome scratch;
  LiveScreenHarness harness(profileFor(scratch, {"01", "04", "0C", "0D", "14"}));
  ASSERT_TRUE(harness.showDashboard(nullptr));
  CarDashboardViewController* dashboard = harness.dashboard();
  EXPECT_EQ(dashboard->rows().keys, (std::vector<std::string>{"01-1", "04-1", "0C-1", "0D-1", "14-1", "14-2"}));
  TableView* table = dashboard->tableView();
  ASSERT_EQ(table->numberOfRows(0), 6);
  EXPECT_EQ(table->rectForRow({0, 0}).height(), 44);  // "Supported" row of the lamp status
  EXPECT_EQ(table->rectForRow({0, 2}).height(), 130);
  auto* oxygen2 = qobject_cast<SensorDisplayCell*>(table->cellForRow({0, 5}));
  ASSERT_NE(oxygen2, nullptr);
  EXPECT_TRUE(oxygen2->useMeasurement2());
  EXPECT_EQ(table->cellForRow({0, 4})->accessory(), Accessory::DisclosureIndicator);
  // Every supported PID is polled.
  auto targets = dashboard->scanTool()->sensorScanTargets();
  ASSERT_TRUE(targets);
  EXPECT_EQ(*targets, dashboard->scanTool()->supportedSensors());
  EXPECT_TRUE(harness.waitForLiveRow("0C-1"));
  EXPECT_TRUE(harness.waitForLiveRow("14-1"));
}

TEST(CarDashboardTest, RecordsEveryReplyForTheCar) {
  LiveScreenHarness harness;
  auto car = namedCar("Recorded");
  car->setSynchronized(true);
  ASSERT_TRUE(harness.showDashboard(car));
  ASSERT_TRUE(harness.waitForLiveRow("0C-1"));
  auto recorded = ScanToolResponseCacheManager::defaultCacheManager().responsesForCar(car->carID());
  ASSERT_TRUE(recorded);
  EXPECT_FALSE(recorded->empty());
  EXPECT_FALSE(car->isSynchronized());

  // Leaving persists the replies into the car folder, and each is in the reply history's file too.
  harness.navigation()->popScreen(false);
  uitest::pumpEvents(50);
  EXPECT_TRUE(std::filesystem::exists(harness.home().documents() / *car->carID()));
  std::int64_t inUploadFiles = 0;
  for (const auto& file : carfolder::uploadFilesForCarID(car->carID())) {
    inUploadFiles += static_cast<std::int64_t>(nlohmann::json::parse(readTextFile(file).value_or("")).size());
  }
  sqlite::Database history(harness.home().documents() / ReplyHistory::kFileName);
  auto rows = history.prepare("SELECT count(*) FROM replies WHERE car_id = ?1");
  ASSERT_TRUE(rows.isValid()) << history.errorMessage();
  rows.bind(1, *car->carID());
  ASSERT_EQ(rows.step(), SQLITE_ROW);
  EXPECT_GE(inUploadFiles, static_cast<std::int64_t>(recorded->size()));
  EXPECT_EQ(rows.columnInteger(0), inUploadFiles);
}

TEST(CarDashboardTest, QuickScanShowsRepliesButRecordsNothing) {
  LiveScreenHarness harness;
  ASSERT_TRUE(harness.showDashboard(nullptr));
  EXPECT_EQ(harness.dashboard()->title(), "Quick Scan");
  ASSERT_TRUE(harness.waitForLiveRow("0C-1"));
  harness.navigation()->popScreen(false);
  uitest::pumpEvents(50);
  // No car folder: only the shared files may exist.
  std::error_code noFolder;
  for (const auto& entry : std::filesystem::directory_iterator(harness.home().documents(), noFolder)) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  }
}

TEST(CarDashboardTest, LampComesOnWithStoredCodesAndOpensTheTroubleCodes) {
  LiveScreenHarness harness;  // the default car keeps three stored codes
  ASSERT_TRUE(harness.showDashboard(namedCar("Lamp")));
  DashboardHeaderView* header = harness.dashboard()->headerView();
  ASSERT_TRUE(uitest::waitUntil([&] { return header->checkEngineActive(); }, 10000));
  EXPECT_TRUE(header->checkEngineButton()->isEnabled());
  EXPECT_TRUE(uitest::waitUntil([&] { return harness.dashboard()->checkEngineLamp().currentTroubleCodes().has_value(); },
                                10000));
  header->checkEngineButton()->click();
  uitest::pumpEvents(20);
  EXPECT_EQ(harness.navigation()->topScreen()->title(), "Trouble Codes");
}

TEST(CarDashboardTest, PendingCodesKeepTheLampOn) {
  LiveScreenHarness harness;
  ASSERT_TRUE(harness.showDashboard(namedCar("Pending")));
  CarDashboardViewController* dashboard = harness.dashboard();
  ScanTool& tool = *dashboard->scanTool();
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(7, 0, {0x01, 0x71})});
  EXPECT_TRUE(dashboard->headerView()->checkEngineActive());
  // Lamp off, no stored codes: the pending code keeps the button enabled.
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x01, {0x00, 0x07, 0x65, 0x00})});
  EXPECT_TRUE(dashboard->headerView()->checkEngineActive());
  EXPECT_TRUE(dashboard->headerView()->checkEngineButton()->isEnabled());
}

// The simulated car also reports the fuel type (0x51) and the oil temperature (0x5C).
TEST(CarDashboardTest, RowsAbove0x4EOnlyWithShowAllParameters) {
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "all parameters" : "default");
    LiveScreenHarness harness;
    SettingsManager::defaultManager().setShowAllParameters(all);
    ASSERT_TRUE(harness.showDashboard(namedCar("All")));
    CarDashboardViewController* dashboard = harness.dashboard();
    ASSERT_TRUE(harness.waitForLiveRow("0C-1"));
    EXPECT_EQ(dashboard->rows().find("5C-1") != nullptr, all);
    EXPECT_EQ(dashboard->rows().find("51-1") != nullptr, all);
    const auto targets = dashboard->scanTool()->sensorScanTargets().value_or(std::vector<int>{});
    EXPECT_EQ(std::count(targets.begin(), targets.end(), 0x5C), all ? 1 : 0) << "polled only when shown";
    if (all) {
      ASSERT_TRUE(harness.waitForLiveRow("5C-1"));
      EXPECT_GT(dashboard->rows().find("5C-1")->tableViewRow, dashboard->rows().find("4E-1")->tableViewRow);
    }
  }
}

TEST(CarDashboardTest, FuelEconomyAndItsReset) {
  LiveScreenHarness harness;
  auto car = namedCar("Economy");
  ASSERT_TRUE(harness.showDashboard(car));
  CarDashboardViewController* dashboard = harness.dashboard();
  ScanTool& tool = *dashboard->scanTool();
  dashboard->scanTool()->setSensorScanTargets(std::nullopt);  // only the scripted replies below
  uitest::pumpEvents(100);
  dashboard->resetInstantMPG();
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x0D, {100})});
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x10, {0x03, 0xE8})});
  EXPECT_NEAR(dashboard->headerView()->mpg(), 71.1, 0.05);
  EXPECT_NEAR(car->averageMPG(), 71.07, 0.005);
  EXPECT_EQ(dashboard->headerView()->fuelEconomyButton()->text(), "71.1 MPG");

  dashboard->headerView()->fuelEconomyButton()->click();
  EXPECT_EQ(dashboard->headerView()->fuelEconomyButton()->text(), "0.0 MPG");
  EXPECT_EQ(car->averageMPG(), 0);
}

// The same drive in each unit the settings offer; the car keeps miles per US gallon.
TEST(CarDashboardTest, FuelEconomyInTheUsersUnits) {
  struct Case {
    bool metric, kilometresPerLitre, imperialGallons;
    const char* shown;   // 71.07 MPG
    const char* reset;
  };
  const Case cases[] = {
      {false, false, false, "71.1 MPG", "0.0 MPG"},
      {false, false, true, "85.4 MPG (imp)", "0.0 MPG (imp)"},
      {true, false, false, "3.3 L/100 km", "-- L/100 km"},
      {true, true, false, "30.2 km/L", "0.0 km/L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    LiveScreenHarness harness;
    auto& settings = SettingsManager::defaultManager();
    settings.setUseMetric(c.metric);
    settings.setFuelEconomyInKilometresPerLitre(c.kilometresPerLitre);
    settings.setFuelEconomyInImperialGallons(c.imperialGallons);
    auto car = namedCar("Units");
    ASSERT_TRUE(harness.showDashboard(car));
    CarDashboardViewController* dashboard = harness.dashboard();
    ScanTool& tool = *dashboard->scanTool();
    dashboard->scanTool()->setSensorScanTargets(std::nullopt);
    uitest::pumpEvents(100);
    dashboard->resetInstantMPG();
    EXPECT_EQ(dashboard->headerView()->fuelEconomyButton()->text(), c.reset);
    dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x0D, {100})});
    dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x10, {0x03, 0xE8})});
    EXPECT_EQ(dashboard->headerView()->fuelEconomyButton()->text(), c.shown);
    EXPECT_NEAR(car->averageMPG(), 71.07, 0.005);
  }
}

TEST(CarDashboardTest, RepliesWithoutARowOrWithShortDataChangeNothing) {
  TemporaryHome scratch;
  LiveScreenHarness harness(profileFor(scratch, {"0C", "0D"}));
  ASSERT_TRUE(harness.showDashboard(nullptr));
  CarDashboardViewController* dashboard = harness.dashboard();
  ScanTool& tool = *dashboard->scanTool();
  tool.setSensorScanTargets(std::nullopt);
  uitest::pumpEvents(100);
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x05, {0x50})});   // no row
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(9, 0x02, {0x01})});   // another service
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x0C, {})});       // no data bytes
  dashboard->scanToolDidReceiveResponse(tool, std::nullopt);
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{nullptr});
  uitest::pumpEvents(20);
  EXPECT_EQ(dashboard->rows().keys.size(), 2u);
  auto* rpm = qobject_cast<SensorDisplayCell*>(dashboard->tableView()->cellForRow({0, 0}));
  ASSERT_NE(rpm, nullptr);
  uitest::grab(rpm);  // draws without a value
}

TEST(CarDashboardTest, ReturnFromTheGaugeKeepsTheScanAndRestoresTheTargets) {
  LiveScreenHarness harness;
  ASSERT_TRUE(harness.showDashboard(namedCar("Gauge")));
  CarDashboardViewController* dashboard = harness.dashboard();
  ASSERT_TRUE(harness.waitForLiveRow("0C-1"));
  std::size_t rpmRow = dashboard->rows().find("0C-1")->tableViewRow;
  ASSERT_TRUE(uitest::clickRow(dashboard->tableView(), {0, static_cast<int>(rpmRow)}));
  uitest::pumpEvents(20);
  auto* gauge = qobject_cast<RealTimeGaugeViewController*>(harness.navigation()->topScreen());
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->title(), "RPM");
  std::vector<int> narrowed{0x0C, 0x01, 0x03};
  EXPECT_EQ(dashboard->scanTool()->sensorScanTargets(), narrowed);
  EXPECT_TRUE(uitest::waitUntil([&] { return !gauge->sensorValueLabel()->text().isEmpty(); }));

  harness.navigation()->popScreen(false);
  uitest::pumpEvents(20);
  EXPECT_FALSE(dashboard->initializingScanTool());
  // Every row's PID again: those up to 0x4E, as "Show All Parameters" is off.
  EXPECT_EQ(dashboard->scanTool()->sensorScanTargets(), pidsShownOnDashboard(dashboard->scanTool()->supportedSensors(), false));
  EXPECT_EQ(countOf(harness.commandsReceived(), "AT WS"), 1u);  // the adapter is not reset again
  EXPECT_TRUE(dashboard->scanTool()->scanning());
}

TEST(CarDashboardTest, DroppedConnectionPopsToTheCarListWithTheAlert) {
  LiveScreenHarness harness({"--drop-after", "40"});
  ASSERT_TRUE(harness.showDashboard(namedCar("Dropped")));
  ASSERT_TRUE(uitest::waitUntil([&] { return harness.navigation()->topScreen() == harness.root(); }, 15000));
  AlertView* alert = uitest::frontmostAlert(harness.window());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "ERROR");
  EXPECT_EQ(alert->message(), "Scanner disconnected, please ensure your scanner is powered on and connected.");
}

// A value first answered "still working" (7F 01 78) shows once its real reply comes; one the
// car refuses (7F 01 31) or the adapter does not know ("?") says so instead of loading.
TEST(CarDashboardTest, PendingRefusedAndUnknownParameters) {
  TemporaryHome scratch;
  auto arguments = profileFor(scratch, {"0C", "0D", "05", "0F"});
  for (const char* argument : {"--pending-on", "0C", "--error-on", "0D", "--answer", "0105=7F 01 31"}) {
    arguments.emplace_back(argument);
  }
  LiveScreenHarness harness(arguments);
  ASSERT_TRUE(harness.showDashboard(nullptr));
  CarDashboardViewController* dashboard = harness.dashboard();
  auto shownValue = [&](const std::string& key) {
    auto* cell = qobject_cast<SensorDisplayCell*>(dashboard->tableView()->cellForRow(
        {0, static_cast<int>(dashboard->rows().find(key)->tableViewRow)}));
    return cell ? cell->sensorView()->shownValueText() : QString();
  };
  EXPECT_TRUE(harness.waitForLiveRow("0F-1"));
  EXPECT_TRUE(harness.waitForLiveRow("0C-1")) << "the reply after the pending one";
  EXPECT_TRUE(uitest::waitUntil([&] { return shownValue("0D-1") == "Not available"; })) << shownValue("0D-1").toStdString();
  EXPECT_TRUE(uitest::waitUntil([&] { return shownValue("05-1") == "Not available"; })) << shownValue("05-1").toStdString();
  EXPECT_NE(shownValue("0C-1"), "Loading...");
  EXPECT_NE(shownValue("0C-1"), "Not available");
}

// The adapter stops answering without closing the link (Wi-Fi gone): on the dashboard after
// a visit to the trouble codes, on the trouble codes and on the gauge the silence is taken
// as a disconnect within a few seconds.
TEST(CarDashboardTest, ASilentAdapterIsReportedAsADisconnectOnEveryScreen) {
  enum class Where { DashboardAfterTroubleCodes, TroubleCodes, Gauge };
  const std::pair<const char*, Where> cases[] = {{"dashboard after the trouble codes", Where::DashboardAfterTroubleCodes},
                                                 {"trouble codes", Where::TroubleCodes},
                                                 {"gauge", Where::Gauge}};
  for (const auto& [what, where] : cases) {
    SCOPED_TRACE(what);
    LiveScreenHarness harness;
    ASSERT_TRUE(harness.showDashboard(namedCar("Silent")));
    CarDashboardViewController* dashboard = harness.dashboard();
    ASSERT_TRUE(harness.waitForLiveRow("0C-1"));
    if (where == Where::Gauge) {
      dashboard->pushRealTimeGaugeViewForSensor(dashboard->rows().find("0C-1")->sensor, false);
    } else {
      dashboard->showTroubleCodeDisplay();
    }
    uitest::pumpEvents(1200);
    if (where == Where::DashboardAfterTroubleCodes) {
      harness.navigation()->popScreen(false);
      ASSERT_TRUE(harness.waitForLiveRow("0C-1"));
    }
    ASSERT_EQ(kill(harness.simulator().pid(), SIGSTOP), 0);
    const bool reported = uitest::waitUntil([&] { return harness.navigation()->topScreen() == harness.root(); }, 8000);
    kill(harness.simulator().pid(), SIGCONT);
    ASSERT_TRUE(reported);
    AlertView* alert = uitest::frontmostAlert(harness.window());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Scanner disconnected, please ensure your scanner is powered on and connected.");
    EXPECT_EQ(AlertView::shownIn(harness.window()).size(), 1) << "one report";
  }
}

TEST(CarDashboardTest, FailedInitialisationKeepsTheLoadingRow) {
  LiveScreenHarness harness({"--no-car"});
  ASSERT_TRUE(harness.showDashboard(nullptr, false));
  CarDashboardViewController* dashboard = harness.dashboard();
  ASSERT_TRUE(uitest::waitUntil([&] { return dashboard->loadingCell()->loadingLabel()->text() == "Initialization Failed"; },
                                20000));
  EXPECT_FALSE(dashboard->loadingCell()->activityIndicator()->isAnimating());
  EXPECT_EQ(dashboard->headerView()->statusText(), "Disconnected");
  EXPECT_EQ(dashboard->tableView()->numberOfRows(0), 1);
}

// No adapter, or an adapter without a car: the alert says which and what to do, offers
// "Retry" beside "Dismiss", and never shows the platform's raw error or "Connected to ECU".
TEST(CarDashboardTest, AFailedStartSaysWhatHappenedAndOffersRetry) {
  LiveScreenHarness harness({"--no-car"});
  const int closed = HttpsTestServer::closedPort();
  const std::pair<const char*, std::string> cases[] = {
      {"no adapter", "No adapter at 127.0.0.1:" + std::to_string(closed) +
                         ": is it switched on and is this computer on its Wi-Fi?"},
      {"no car", "The adapter answers but no car does: is the ignition on?"},
  };
  for (const auto& [what, message] : cases) {
    SCOPED_TRACE(what);
    if (std::string(what) == "no adapter") SettingsManager::defaultManager().setScanToolPortNumber(closed);
    else SettingsManager::defaultManager().setScanToolPortNumber(harness.simulator().port());
    ASSERT_TRUE(harness.showDashboard(nullptr, false));
    CarDashboardViewController* dashboard = harness.dashboard();
    std::vector<QString> labels;
    ASSERT_TRUE(uitest::waitUntil(
        [&] {
          labels.push_back(dashboard->loadingCell()->loadingLabel()->text());
          return uitest::frontmostAlert(harness.window()) != nullptr;
        },
        20000));
    AlertView* alert = uitest::frontmostAlert(harness.window());
    EXPECT_EQ(alert->message().toStdString(), message);
    EXPECT_EQ(alert->buttonTitles(), (QStringList{"Dismiss", "Retry"}));
    for (const QString& label : labels) {
      EXPECT_FALSE(label.contains("NSError")) << label.toStdString();
      EXPECT_NE(label, "Connected to ECU");
    }
    // Retry starts again and fails the same way: one new alert.
    ASSERT_TRUE(uitest::pressAlertButton(harness.window(), "Retry"));
    ASSERT_TRUE(uitest::waitUntil([&] { return uitest::frontmostAlert(harness.window()) != nullptr; }, 20000));
    EXPECT_EQ(uitest::frontmostAlert(harness.window())->message().toStdString(), message);
    EXPECT_EQ(AlertView::shownIn(harness.window()).size(), 1);
    ASSERT_TRUE(uitest::pressAlertButton(harness.window(), "Dismiss"));
    harness.navigation()->popToRootScreen(false);
    uitest::pumpEvents(50);
  }
}

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

TEST(CarDashboardTest, AReplyRepaintsOnlyItsRows) {
  TemporaryHome scratch;
  LiveScreenHarness harness(profileFor(scratch, {"0C", "0D", "14"}));
  ASSERT_TRUE(harness.showDashboard(nullptr));
  harness.window()->resize(320, 700);  // all four rows in view
  CarDashboardViewController* dashboard = harness.dashboard();
  ScanTool& tool = *dashboard->scanTool();
  tool.setSensorScanTargets(std::nullopt);
  uitest::pumpEvents(200);
  std::map<std::string, PaintCounter> counters;
  for (const std::string& key : dashboard->rows().keys) {
    auto* cell = qobject_cast<SensorDisplayCell*>(dashboard->tableView()->cellForRow(
        {0, static_cast<int>(dashboard->rows().find(key)->tableViewRow)}));
    ASSERT_NE(cell, nullptr) << key;
    cell->sensorView()->installEventFilter(&counters[key]);
  }
  dashboard->scanToolDidReceiveResponse(tool, ScanToolResponseList{reply(1, 0x14, {0x80, 0x90})});
  uitest::pumpEvents(50);
  EXPECT_EQ(counters["0C-1"].paints, 0);
  EXPECT_EQ(counters["0D-1"].paints, 0);
  EXPECT_GE(counters["14-1"].paints, 1);
  EXPECT_GE(counters["14-2"].paints, 1);
}

// The header stays at the top while the rows scroll, on every size; a wide screen shows the
// rows in as many 320-point columns as fit, and the table tells which of them are in view.
TEST(CarDashboardTest, PinnedHeaderAndColumnsOnAWideScreen) {
  TemporaryHome scratch;
  LiveScreenHarness harness(profileFor(scratch, {"01", "04", "05", "06", "07", "0B", "0C", "0D", "0E", "0F", "10", "11",
                                                  "1F", "21", "2F", "31", "33", "42", "46"}));
  ASSERT_TRUE(harness.showDashboard(nullptr));
  CarDashboardViewController* dashboard = harness.dashboard();
  TableView* table = dashboard->tableView();
  ASSERT_EQ(table->numberOfRows(0), 19);
  struct Case {
    QSize size;
    int columns;
  };
  for (const Case& c : {Case{{320, 436}, 1}, Case{{960, 556}, 3}, Case{{1280, 600}, 4}, Case{{800, 436}, 2}}) {
    SCOPED_TRACE(c.size.width());
    dashboard->resize(c.size);
    uitest::pumpEvents(20);
    ASSERT_EQ(table->columnCount(), c.columns);
    const int gap = (c.size.width() - c.columns * 320) / (c.columns + 1);
    if (c.columns > 1) {
      // The lamp status row (44 points) shares the first line with drawn rows.
      for (int column = 0; column < c.columns; ++column) {
        EXPECT_EQ(table->rectForRow({0, column}), QRect(gap + column * (320 + gap), 0, 320, 130)) << column;
      }
      EXPECT_EQ(table->rectForRow({0, c.columns}).top(), 130) << "the next line";
    }
    EXPECT_EQ(table->geometry(), QRect(0, DashboardHeaderView::kHeight, c.size.width(), c.size.height() - 100));
    QList<IndexPath> visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.isEmpty());
    EXPECT_EQ(visible.front(), IndexPath({0, 0}));

    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    uitest::pumpEvents(20);
    EXPECT_EQ(dashboard->headerView()->geometry(), QRect(0, 0, c.size.width(), DashboardHeaderView::kHeight));
    EXPECT_TRUE(dashboard->headerView()->isVisible());
    visible = table->indexPathsForVisibleRows();
    EXPECT_FALSE(visible.contains(IndexPath({0, 0}))) << "scrolled out of view";
    EXPECT_TRUE(visible.contains(IndexPath({CarDashboardViewController::kReadingsSection, 1})));
    table->verticalScrollBar()->setValue(0);
  }
}

// The maker's own parameters of custom-parameters.json: rows after the standard ones, drawn
// as they are (value, unit, gauge over the range), polled after the standard targets; one
// the car does not have says so.
TEST(CarDashboardTest, CustomParametersAreRowsAfterTheStandardOnes) {
  LiveScreenHarness harness({"--profile", Elm327Simulator::profile("can11-maker-parameters").string()});
  auto folder = harness.home().root() / "config" / "Drivanta";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "custom-parameters.json") << kMakerProfileParameters;
  ASSERT_TRUE(harness.showDashboard(nullptr));
  CarDashboardViewController* dashboard = harness.dashboard();
  const auto& keys = dashboard->rows().keys;
  ASSERT_GE(keys.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()), (std::vector<std::string>{"custom-1", "custom-2", "custom-3"}));
  auto targets = dashboard->scanTool()->sensorScanTargets().value_or(std::vector<int>{});
  ASSERT_GE(targets.size(), 3u);
  EXPECT_EQ(std::vector<int>(targets.end() - 3, targets.end()),
            (std::vector<int>{scanToolCustomTarget(0), scanToolCustomTarget(1), scanToolCustomTarget(2)}));

  auto cellOf = [&](const std::string& key) {
    return qobject_cast<SensorDisplayCell*>(
        dashboard->tableView()->cellForRow({0, static_cast<int>(dashboard->rows().find(key)->tableViewRow)}));
  };
  ASSERT_TRUE(harness.waitForLiveRow("custom-1"));
  ASSERT_TRUE(harness.waitForLiveRow("custom-2"));
  SensorDisplayCell* fluid = cellOf("custom-1");
  ASSERT_NE(fluid, nullptr);
  EXPECT_EQ(dashboard->tableView()->rectForRow({0, static_cast<int>(dashboard->rows().find("custom-1")->tableViewRow)}).height(), 130);
  EXPECT_EQ(fluid->sensorView()->shownValueText(), "83");
  EXPECT_EQ(fluid->sensor()->descriptionStringForMeasurement1(), "Transmission Fluid Temperature");
  EXPECT_EQ(fluid->sensor()->unitStringForMeasurement1(true), "°C");
  EXPECT_EQ(fluid->sensor()->minValueStringForMeasurement1(true), "-40");
  EXPECT_EQ(fluid->sensor()->maxValueStringForMeasurement1(true), "215");
  EXPECT_EQ(fluid->accessory(), Accessory::None) << "no gauge screen opens from it";
  EXPECT_EQ(cellOf("custom-2")->sensorView()->shownValueText(), "60");
  EXPECT_TRUE(uitest::waitUntil([&] { return cellOf("custom-3")->sensorView()->shownValueText() == "Not available"; }));
  fluid->resize(320, 130);
  fluid->grab();  // drawn: the needle stands on the value within the range
  ASSERT_TRUE(fluid->sensorView()->needlePositionX());
  const QRectF gauge = SensorDisplayCellView::gaugeRect();
  double share = (*fluid->sensorView()->needlePositionX() - gauge.left()) / gauge.width();
  EXPECT_NEAR(share, (83.0 + 40.0) / 255.0, 0.05);
}

// The window resized to panel sizes and back while the dashboard polls: it keeps its place
// on the stack, takes the width of its pane each time, lays out cleanly and keeps polling.
TEST(CarDashboardTest, AResizeWhileLiveKeepsPollingAndFollowsThePane) {
  LiveScreenHarness harness;
  ASSERT_TRUE(harness.showDashboard(namedCar("Resized")));
  ASSERT_TRUE(harness.waitForLiveRow("0C-1"));
  CarDashboardViewController* dashboard = harness.dashboard();
  for (QSize size : {QSize(1280, 800), QSize(800, 480), QSize(1920, 1080), QSize(320, 480)}) {
    harness.window()->resize(size);
    uitest::pumpEvents();
    const int paneWidth = size.width() >= 640 ? size.width() - 321 : size.width();
    EXPECT_EQ(harness.navigation()->topScreen(), dashboard) << size.width();
    EXPECT_EQ(dashboard->width(), paneWidth) << size.width();
    EXPECT_EQ(dashboard->tableView()->width(), paneWidth) << size.width();
    EXPECT_EQ(layoutFaults(*harness.window(), harness.window()->grab().toImage()), QStringList()) << size.width();
    const std::size_t polled = harness.commandsReceived().size();
    EXPECT_TRUE(uitest::waitUntil([&] { return harness.commandsReceived().size() > polled + 3; })) << size.width();
  }
  EXPECT_EQ(uitest::frontmostAlert(harness.window()), nullptr);
}

namespace {

// How many of the car requests from `from` on ask for the PID ("01 04 05 0c 1" asks 04).
std::size_t requestsAskingFor(const std::vector<std::string>& commands, std::size_t from, const std::string& pid) {
  std::size_t asking = 0;
  for (std::size_t i = from; i < commands.size(); ++i) {
    std::istringstream words(commands[i]);
    std::string word;
    words >> word;
    if (word != "01") continue;
    while (words >> word) {
      if (word == pid) {
        ++asking;
        break;
      }
    }
  }
  return asking;
}

}  // namespace

// Fast polling asks for the rows in view (and the header's PIDs) at full rate and for the
// others now and then: scrolling from the top rows to the bottom ones turns that round.
TEST(CarDashboardTest, FastPollingAsksForTheRowsInViewFirst) {
  TemporaryHome scratch;
  LiveScreenHarness harness(profileFor(scratch, {"01", "04", "05", "0B", "0C", "0D", "0E", "0F", "10", "11", "1F",
                                                 "2F", "33", "42", "46"}));
  SettingsManager::defaultManager().setFastPolling(true);
  ASSERT_TRUE(harness.showDashboard(nullptr));
  SettingsManager::defaultManager().setFastPolling(false);
  CarDashboardViewController* dashboard = harness.dashboard();
  std::vector<int> header{0x01, 0x0D, 0x10};
  auto polledAfter = [&](std::size_t from) {
    EXPECT_TRUE(uitest::waitUntil([&] { return harness.commandsReceived().size() >= from + 300; }, 15000));
    return harness.commandsReceived();
  };
  ASSERT_TRUE(uitest::waitUntil([&] { return dashboard->scanTool()->priorityScanTargets().size() > header.size(); }));
  std::vector<int> first = dashboard->scanTool()->priorityScanTargets();
  EXPECT_TRUE(std::includes(first.begin(), first.end(), header.begin(), header.end()));
  std::size_t mark = harness.commandsReceived().size();
  auto atTop = polledAfter(mark);
  EXPECT_GT(requestsAskingFor(atTop, mark, "04"), 4 * requestsAskingFor(atTop, mark, "46"));

  dashboard->tableView()->scrollToRow({0, static_cast<int>(dashboard->rows().keys.size()) - 1});
  std::vector<int> scrolled = dashboard->scanTool()->priorityScanTargets();  // at once, not on a timer
  EXPECT_NE(scrolled, first);
  EXPECT_TRUE(std::includes(scrolled.begin(), scrolled.end(), header.begin(), header.end()));
  mark = harness.commandsReceived().size() + 5;  // past the requests already on their way
  auto atBottom = polledAfter(mark);
  EXPECT_GT(requestsAskingFor(atBottom, mark, "46"), 4 * requestsAskingFor(atBottom, mark, "04"));
  EXPECT_GT(requestsAskingFor(atBottom, mark, "0d"), 4 * requestsAskingFor(atBottom, mark, "04"));  // the header's
}
