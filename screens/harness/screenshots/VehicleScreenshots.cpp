// The vehicle information, readiness and monitor tests screens for the screenshot harness,
// opened from the dashboard's rows on the adapter simulator: a car with two units, a VIN
// whose check digit is wrong, a car without vehicle information, the readiness of the
// two-unit car, and the monitor test results of a car with a failed one.
#include "screens/dashboard/CarDashboardViewController.h"
#include "screens/harness/screenshots/LiveScreenshotSupport.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/vehicle/BorrowedScanScreen.h"
#include "tests/support/Elm327Simulator.h"

namespace vehiclescreenshots {
namespace {

// The dashboard's row opened as a user would, once the screen has read the car.
std::unique_ptr<QWidget> readingScreen(const char* profile, int row) {
  DashboardWindow shown = dashboardWindow({"--profile", Elm327Simulator::profile(profile).string()}, true);
  shown.dashboard->didSelectRow(*shown.dashboard->tableView(), {CarDashboardViewController::kReadingsSection, row});
  runEventsFor(600);  // the push
  auto* screen = qobject_cast<BorrowedScanScreen*>(shown.window->navigationController()->topScreen());
  if (!screen || !runEventsUntil([&] { return !screen->loading(); }, 15000)) return nullptr;
  runEventsFor(300);
  return std::unique_ptr<QWidget>(std::move(shown.window));
}

DRIVANTA_SCREENSHOT("vehicle", [] { return readingScreen("can11-two-ecus", CarDashboardViewController::kVehicleRow); });

DRIVANTA_SCREENSHOT("vehicle-wrong-check-digit",
                    [] { return readingScreen("iso9141-kline", CarDashboardViewController::kVehicleRow); });

DRIVANTA_SCREENSHOT("vehicle-no-information",
                    [] { return readingScreen("can29-500k", CarDashboardViewController::kVehicleRow); });

DRIVANTA_SCREENSHOT("readiness",
                    [] { return readingScreen("can11-two-ecus", CarDashboardViewController::kInspectionReadinessRow); });

DRIVANTA_SCREENSHOT("monitortests",
                    [] { return readingScreen("can11-500k", CarDashboardViewController::kMonitorTestsRow); });

// The rows below the parameters.
DRIVANTA_SCREENSHOT("dashboard-readings", [] {
  DashboardWindow shown = dashboardWindow({"--profile", Elm327Simulator::profile("can29-500k").string()}, true);
  shown.dashboard->tableView()->scrollToRow({CarDashboardViewController::kReadingsSection,
                                             CarDashboardViewController::kMonitorTestsRow});
  runEventsFor(500);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

}  // namespace
}  // namespace vehiclescreenshots
