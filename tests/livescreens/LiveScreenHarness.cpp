#include "tests/livescreens/LiveScreenHarness.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "scantool/elm327/ELM327.h"
#include "sensors/Sensor.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Screen.h"
#include "screens/kit/WindowAlertPresenter.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/support/ui/UiTestSupport.h"

using namespace std::chrono_literals;

ScanToolPacing simulatorPacing() {
  ScanToolPacing pacing;
  pacing.initPollInterval = 50ms;
  pacing.replyTimeLimit = 1000ms;
  return pacing;
}

std::filesystem::path writeCarProfile(const std::filesystem::path& folder, const std::vector<std::string>& pids,
                                      const std::vector<std::string>& storedCodes,
                                      const std::vector<std::string>& pendingCodes) {
  nlohmann::json profile = {
      {"name", "test car"},
      {"protocol", "6"},
      {"ecus", {{{"name", "engine"}, {"address", "7E8"}, {"pids", pids}, {"storedCodes", storedCodes},
                 {"pendingCodes", pendingCodes}}}}};
  std::filesystem::path file = folder / "profile.json";
  std::ofstream(file) << profile.dump();
  return file;
}

LiveScreenHarness::LiveScreenHarness(std::vector<std::string> simulatorArguments) : _trace(_home.root() / "trace.txt") {
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  simulatorArguments.push_back("--trace");
  simulatorArguments.push_back(_trace.string());
  _simulator = std::make_unique<Elm327Simulator>(simulatorArguments);
  SettingsManager& settings = SettingsManager::defaultManager();
  settings.setScanToolIPAddress(_simulator->host());
  settings.setScanToolPortNumber(_simulator->port());

  _root = new Screen;
  _root->setTitle(QStringLiteral("My Cars"));
  _window = std::make_unique<AppWindow>(_root);
  _window->show();
  Alerts::setPresenter(std::make_shared<WindowAlertPresenter>(_window.get()));
}

LiveScreenHarness::~LiveScreenHarness() {
  Alerts::setPresenter(nullptr);
  _window.reset();  // the dashboard goes with it and stops its scan
  uitest::pumpEvents(10);
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
}

bool LiveScreenHarness::showDashboard(std::shared_ptr<CarObject> car, bool waitForRows) {
  _dashboard = new CarDashboardViewController(std::move(car));
  _dashboard->setScanToolMaker([] {
    auto tool = ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327);
    tool->setPacing(simulatorPacing());
    return tool;
  });
  navigation()->pushScreen(_dashboard, false);
  if (!waitForRows) return true;
  return uitest::waitUntil([this] { return _dashboard && !_dashboard->rows().keys.empty() && !_dashboard->initializingScanTool(); },
                           15000);
}

bool LiveScreenHarness::waitForLiveRow(const std::string& key, int timeoutMs) {
  return uitest::waitUntil(
      [&] {
        if (!_dashboard) return false;
        const SensorTableViewDescriptor* row = _dashboard->rows().find(key);
        return row != nullptr && row->sensor && row->sensor->currentResponse() != nullptr;
      },
      timeoutMs);
}

std::vector<std::string> LiveScreenHarness::commandsReceived() const {
  std::vector<std::string> lines;
  std::ifstream in(_trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

NavigationController* LiveScreenHarness::navigation() const { return _window->navigationController(); }

QWidget* LiveScreenHarness::window() const { return _window.get(); }
