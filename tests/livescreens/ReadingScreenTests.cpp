// The vehicle information, inspection readiness and monitor tests screens, opened from the
// dashboard's rows and read through its running scan against the adapter simulator.
#include <gtest/gtest.h>

#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableCell.h"
#include "screens/kit/TableView.h"
#include "screens/vehicle/InspectionReadinessViewController.h"
#include "screens/vehicle/MonitorTestsViewController.h"
#include "screens/vehicle/VehicleInformationViewController.h"
#include "storage/CarObject.h"
#include "tests/livescreens/LiveScreenHarness.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

// Opens a row of the dashboard's readings section and waits until the screen has read the car.
template <typename ReadingScreen>
ReadingScreen* openReadingScreen(LiveScreenHarness& harness, int row) {
  if (!harness.showDashboard(CarObject::newCar())) return nullptr;
  TableView* table = harness.dashboard()->tableView();
  if (!uitest::clickRow(table, {CarDashboardViewController::kReadingsSection, row})) return nullptr;
  if (!uitest::waitUntil([&] { return qobject_cast<ReadingScreen*>(harness.navigation()->topScreen()) != nullptr; })) {
    return nullptr;
  }
  auto* screen = qobject_cast<ReadingScreen*>(harness.navigation()->topScreen());
  if (!uitest::waitUntil([&] { return !screen->loading(); }, 15000)) return nullptr;
  return screen;
}

// Every row as the table shows it: "name: value".
QStringList shownRows(TableView* table) {
  QStringList rows;
  for (int section = 0; section < table->numberOfSections(); ++section) {
    for (int row = 0; row < table->numberOfRows(section); ++row) {
      TableCell* cell = table->cellForRow({section, row});
      rows << cell->textLabel()->text() + ": " + cell->detailTextLabel()->text();
    }
  }
  return rows;
}

}  // namespace

// The VIN with what it says (a wrong check digit shown as it came), each unit's name,
// calibration IDs and CVNs; a car without them says so in plain words.
TEST(ReadingScreenTest, TheVehicleRowShowsTheVinAndEachUnit) {
  const std::pair<const char*, QStringList> cases[] = {
      {"can11-two-ecus",
       {"VIN: 4T1BF1FK4CU000002", "Maker: Toyota", "Model Year: 2012", "Check Digit: Valid",
        "ECU Name: ECM-EngineControl", "Calibration ID: 34211C2000", "Calibration ID: A2C53374701", "CVN: 0F4E8A21",
        "CVN: 9C03B755", "ECU Name: TCM-TransmissionCtl", "Calibration ID: TCM8961033A40", "CVN: 5E6F7081"}},
      {"iso9141-kline",
       {"VIN: 1N4AL11D25C000003", "Maker: Nissan", "Model Year: 2005", "Check Digit: Wrong: 2, the other characters give 6",
        "Calibration ID: N18-2Y913", "CVN: 0B16212C"}},
      {"can29-500k", {"The car reports no vehicle information.: "}},
  };
  for (const auto& [profile, rows] : cases) {
    SCOPED_TRACE(profile);
    LiveScreenHarness harness({"--profile", profile});
    auto* screen = openReadingScreen<VehicleInformationViewController>(harness, CarDashboardViewController::kVehicleRow);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Vehicle");
    EXPECT_EQ(shownRows(screen->tableView()), rows) << shownRows(screen->tableView()).join(" | ").toStdString();
  }
}

// The verdict on top, each monitor since the clear with this drive cycle beside it; back on
// the dashboard its parameters are polled again.
TEST(ReadingScreenTest, TheReadinessRowShowsTheVerdictAndEachMonitor) {
  LiveScreenHarness harness({"--profile", "can11-two-ecus"});
  auto* screen =
      openReadingScreen<InspectionReadinessViewController>(harness, CarDashboardViewController::kInspectionReadinessRow);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->title(), "Inspection Readiness");
  EXPECT_EQ(screen->heading(),
            "Not ready for an emissions inspection: the check engine light is on and the evaporative system monitor is "
            "not complete yet.");
  QStringList rows = shownRows(screen->tableView());
  EXPECT_EQ(rows.front(), "Check Engine Light: On, 3 stored codes");
  for (const char* row : {"Misfire: Complete · this drive cycle: complete", "Catalyst: Complete · this drive cycle: not complete",
                          "Evaporative system: Not complete · this drive cycle: not complete",
                          "Secondary air system: Not supported · this drive cycle: not enabled"}) {
    EXPECT_TRUE(rows.contains(row)) << row << "\n" << rows.join(" | ").toStdString();
  }
  EXPECT_FALSE(harness.dashboard()->scanTool()->sensorScanTargets().has_value()) << "no polling while it asks";

  harness.navigation()->popScreen(false);
  ASSERT_TRUE(uitest::waitUntil([&] { return harness.navigation()->topScreen() == harness.dashboard(); }));
  EXPECT_TRUE(harness.dashboard()->scanTool()->sensorScanTargets().has_value());
  EXPECT_FALSE(harness.dashboard()->initializingScanTool()) << "the running scan is taken back, not started again";
}

// A car that refuses the monitors' PID: one plain text instead of rows.
TEST(ReadingScreenTest, ARefusedReadinessSaysWhy) {
  LiveScreenHarness harness({"--answer", "0101=7F 01 12"});
  auto* screen =
      openReadingScreen<InspectionReadinessViewController>(harness, CarDashboardViewController::kInspectionReadinessRow);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->failure().value_or(QString()), "The car refused the request: sub-function not supported.");
  EXPECT_EQ(shownRows(screen->tableView()), QStringList{"The car refused the request: sub-function not supported.: "});
}

// Each test under its monitor, the monitors with a failed test first, on CAN and in the older
// layout of a K-line car; a car without results or without the service says so in plain words.
TEST(ReadingScreenTest, TheMonitorTestsRowShowsEachTestFailuresFirst) {
  struct Case {
    std::vector<std::string> arguments;
    QString heading;
    QStringList sections;
    QStringList firstRows;  // the rows the table starts with
  };
  const Case cases[] = {
      {{"--profile", "can11-500k"},
       "1 of 5 tests failed.",
       {"Catalyst monitor, bank 1", "Oxygen sensor monitor, bank 1 sensor 1", "EGR monitor, bank 1", "Misfire monitor, cylinder 1"},
       {"Test 80 (manufacturer's): Failed: 0.749568 (limits 0 to 0.599661)",
        "Rich to lean sensor threshold voltage: Passed: 0.45 V (limits 0.4 to 0.5 V)",
        "Rich to lean sensor switch time: Passed: 70 ms (limits 0 to 100 ms)"}},
      {{"--profile", "iso9141-kline"},
       "1 of 3 tests failed.",
       {"Component 11", "Component 01"},
       {"Test 21: Failed: 500 (limit: at most 400)", "Rich to lean sensor threshold voltage: Passed: 90 (limit: at most 100)",
        "Rich to lean sensor switch time: Passed: 48 (limit: at least 32)"}},
      {{"--profile", "can29-500k"}, "", {}, {"The car reports no monitor test results.: "}},
      {{"--answer", "0600=7F 06 11"}, "", {}, {"The car does not support monitor tests.: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    LiveScreenHarness harness(c.arguments);
    auto* screen = openReadingScreen<MonitorTestsViewController>(harness, CarDashboardViewController::kMonitorTestsRow);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Monitor Tests");
    EXPECT_EQ(screen->heading(), c.heading);
    QStringList sections;
    if (!screen->failure()) {
      for (const auto& section : screen->sections()) sections << section.title;
    }
    EXPECT_EQ(sections.join(" | ").toStdString(), c.sections.join(" | ").toStdString());
    QStringList rows = shownRows(screen->tableView()).mid(0, static_cast<int>(c.firstRows.size()));
    EXPECT_EQ(rows.join(" | ").toStdString(), c.firstRows.join(" | ").toStdString());
  }
}
