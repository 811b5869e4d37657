#include "screens/harness/screenshots/LiveScreenshotSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <list>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "screens/dashboard/CarDashboardViewController.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/WindowAlertPresenter.h"
#include "storage/CarObject.h"
#include "tests/support/Elm327Simulator.h"

Elm327Simulator& startSimulator(std::vector<std::string> arguments) {
  static std::list<Elm327Simulator> running;
  Elm327Simulator& simulator = running.emplace_back(std::move(arguments));
  SettingsManager::defaultManager().setScanToolIPAddress(simulator.host());
  SettingsManager::defaultManager().setScanToolPortNumber(simulator.port());
  return simulator;
}

bool runEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

void runEventsFor(int ms) {
  runEventsUntil([] { return false; }, ms);
}

DashboardWindow dashboardWindow(std::vector<std::string> simulatorArguments, bool waitForRows) {
  startSimulator(std::move(simulatorArguments));
  auto* root = new Screen;
  root->setTitle(QStringLiteral("My Cars"));
  DashboardWindow shown{std::make_unique<AppWindow>(root), nullptr};
  auto car = CarObject::newCar();
  car->setName(std::string("Blue Hatchback"));
  shown.dashboard = new CarDashboardViewController(car);
  shown.window->resize(320, 480);
  Alerts::setPresenter(std::make_shared<WindowAlertPresenter>(shown.window.get()));
  shown.window->show();
  shown.window->navigationController()->pushScreen(shown.dashboard, false);
  if (waitForRows) {
    runEventsUntil([&] { return !shown.dashboard->initializingScanTool() && !shown.dashboard->rows().keys.empty(); },
                   15000);
    runEventsFor(4000);  // values and a few chart points
  }
  return shown;
}

