// What the live screens' states share: a dashboard in its own window on the adapter
// simulator, and running the event loop for a while or until something shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/kit/AppWindow.h"

class CarDashboardViewController;
class Elm327Simulator;

// Simulators live until the harness ends; the scanner settings point at the last one.
Elm327Simulator& startSimulator(std::vector<std::string> arguments);
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs);
void runEventsFor(int ms);

struct DashboardWindow {
  std::unique_ptr<AppWindow> window;
  CarDashboardViewController* dashboard;
};

// In the private home the harness gives each state.
DashboardWindow dashboardWindow(std::vector<std::string> simulatorArguments, bool waitForRows);
