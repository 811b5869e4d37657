// The live screens for the screenshot harness, on the project's adapter simulator over
// loopback: the dashboard initialising, live, with the lamp on and by night; the gauge and by
// night (the wide ones beside the car list: PanelScreenshots.cpp); the trouble codes, the permanent ones, a freeze frame and by night.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/SettingsManager.h"
#include "screens/dashboard/CarDashboardViewController.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/SegmentedControl.h"
#include "screens/kit/TableView.h"
#include "screens/harness/screenshots/LiveScreenshotSupport.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"
#include "screens/troublecodes/FreezeFrameViewController.h"
#include "screens/troublecodes/TroubleCodeViewController.h"
#include "sensors/Sensor.h"
#include "storage/CarObject.h"
#include "tests/support/Elm327Simulator.h"

namespace {

// A car without trouble codes; the simulator's default car keeps three stored and one pending.
const char* kCleanCar = R"({"name": "clean", "protocol": "6", "ecus": [{"name": "engine", "address": "7E8",
  "pids": ["01", "04", "05", "0C", "0D", "0F", "10", "11", "14", "2F", "42"], "storedCodes": [], "pendingCodes": []}]})";

std::vector<std::string> cleanCar() {
  std::filesystem::path profile = std::filesystem::path(std::getenv("HOME")) / "clean.json";
  std::ofstream(profile) << kCleanCar;
  return {"--profile", profile.string()};
}

// The engine speed gauge after a few seconds of values.
std::unique_ptr<QWidget> engineSpeedGauge() {
  DashboardWindow shown = dashboardWindow({}, true);
  if (const SensorTableViewDescriptor* row = shown.dashboard->rows().find("0C-1")) {
    shown.dashboard->pushRealTimeGaugeViewForSensor(row->sensor, false);
  }
  runEventsFor(5000);
  return std::unique_ptr<QWidget>(std::move(shown.window));
}

// The car's three stored codes, as the screen reads them itself; nothing when it cannot.
std::unique_ptr<QWidget> storedTroubleCodes() {
  DashboardWindow shown = dashboardWindow({}, true);
  shown.dashboard->showTroubleCodeDisplay();
  auto* codes = qobject_cast<TroubleCodeViewController*>(shown.window->navigationController()->topScreen());
  if (!codes || !runEventsUntil([&] { return codes->tableView()->numberOfSections() == 3; }, 10000)) return nullptr;
  runEventsFor(500);
  return std::unique_ptr<QWidget>(std::move(shown.window));
}

DRIVANTA_SCREENSHOT("dashboard-initializing", [] {
  DashboardWindow shown = dashboardWindow({"--search-ms", "60000"}, false);
  runEventsFor(1500);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

DRIVANTA_SCREENSHOT("dashboard-live", [] {
  DashboardWindow shown = dashboardWindow(cleanCar(), true);
  runEventsFor(4000);  // a longer chart
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

DRIVANTA_SCREENSHOT("dashboard-lamp-on", [] {
  DashboardWindow shown = dashboardWindow({}, true);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

// "Show All Parameters" on a car that reports PIDs up to C4, metric units, scrolled to the rows above 4E.
DRIVANTA_SCREENSHOT("dashboard-all-parameters", [] {
  SettingsManager::defaultManager().setShowAllParameters(true);
  SettingsManager::defaultManager().setUseMetric(true);
  DashboardWindow shown = dashboardWindow({"--profile", Elm327Simulator::profile("can11-diesel-c4").string()}, true);
  if (const SensorTableViewDescriptor* row = shown.dashboard->rows().find("5C-1")) {
    shown.dashboard->tableView()->scrollToRow({0, static_cast<int>(row->tableViewRow)});
  }
  runEventsFor(1000);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

DRIVANTA_SCREENSHOT("gauge", engineSpeedGauge);

// Night Mode on, scrolled a little: the header stays.
DRIVANTA_SCREENSHOT("dashboard-night", [] {
  SettingsManager::defaultManager().setNightMode(kNightModeOn);
  DashboardWindow shown = dashboardWindow(cleanCar(), true);
  shown.dashboard->tableView()->scrollToRow({0, 3});
  runEventsFor(500);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

DRIVANTA_SCREENSHOT("gauge-night", [] {
  SettingsManager::defaultManager().setNightMode(kNightModeOn);
  return engineSpeedGauge();
});

DRIVANTA_SCREENSHOT("troublecodes-night", []() -> std::unique_ptr<QWidget> {
  SettingsManager::defaultManager().setNightMode(kNightModeOn);
  return storedTroubleCodes();
});

DRIVANTA_SCREENSHOT("troublecodes", storedTroubleCodes);

// The car's permanent code, a clear cannot erase it.
DRIVANTA_SCREENSHOT("troublecodes-permanent", []() -> std::unique_ptr<QWidget> {
  DashboardWindow shown = dashboardWindow({}, true);
  shown.dashboard->showTroubleCodeDisplay();
  auto* codes = qobject_cast<TroubleCodeViewController*>(shown.window->navigationController()->topScreen());
  if (!codes) return nullptr;
  codes->segmentControl()->setSelectedSegment(2);
  if (!runEventsUntil([&] { return codes->tableView()->numberOfSections() == 1; }, 10000)) return nullptr;
  runEventsFor(500);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

// The frame the engine unit kept with its first stored code, in metric units.
DRIVANTA_SCREENSHOT("troublecodes-freeze-frame", []() -> std::unique_ptr<QWidget> {
  SettingsManager::defaultManager().setUseMetric(true);
  DashboardWindow shown = dashboardWindow({}, true);
  shown.dashboard->showTroubleCodeDisplay();
  NavigationController* navigation = shown.window->navigationController();
  auto* codes = qobject_cast<TroubleCodeViewController*>(navigation->topScreen());
  if (!codes || !runEventsUntil([&] { return codes->freezeFrameOf("P0133").has_value(); }, 10000)) return nullptr;
  navigation->pushScreen(new FreezeFrameViewController(shown.dashboard->scanTool(), *codes->freezeFrameOf("P0133")), false);
  auto* frame = qobject_cast<FreezeFrameViewController*>(navigation->topScreen());
  if (!frame || !runEventsUntil([&] { return frame->finishedReading(); }, 15000)) return nullptr;
  runEventsFor(500);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

// One stored code (the singular text), a value the adapter does not know and one the car
// refuses.
DRIVANTA_SCREENSHOT("dashboard-not-available", [] {
  std::filesystem::path profile = std::filesystem::path(std::getenv("HOME")) / "one-code.json";
  std::ofstream(profile) << R"({"name": "one code", "protocol": "6", "ecus": [{"name": "engine", "address": "7E8",
    "pids": ["01", "0C", "0D", "05"], "storedCodes": ["P0301"], "pendingCodes": []}]})";
  DashboardWindow shown = dashboardWindow(
      {"--profile", profile.string(), "--error-on", "0C", "--answer", "010D=7F 01 31"}, true);
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

// No car behind the adapter: the alert says what to check, with Retry.
DRIVANTA_SCREENSHOT("dashboard-no-car", []() -> std::unique_ptr<QWidget> {
  DashboardWindow shown = dashboardWindow({"--no-car"}, false);
  if (!runEventsUntil([&] { return AlertView::frontmostIn(shown.window.get()) != nullptr; }, 20000)) return nullptr;
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

// A clear that one unit refuses: the alert says why, the codes stay.
DRIVANTA_SCREENSHOT("troublecodes-clear-refused", []() -> std::unique_ptr<QWidget> {
  DashboardWindow shown = dashboardWindow({"--answer", "04=7F 04 22"}, true);
  shown.dashboard->showTroubleCodeDisplay();
  auto* codes = qobject_cast<TroubleCodeViewController*>(shown.window->navigationController()->topScreen());
  if (!codes || !runEventsUntil([&] { return codes->tableView()->numberOfSections() == 3; }, 10000)) return nullptr;
  shown.dashboard->scanTool()->clearTroubleCodes();
  if (!runEventsUntil([&] { return AlertView::frontmostIn(shown.window.get()) != nullptr; }, 10000)) return nullptr;
  return std::unique_ptr<QWidget>(std::move(shown.window));
});

}  // namespace
