// A window with a placeholder car list at the root and a dashboard pushed over it, scanning
// the project's adapter simulator over loopback.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "screens/dashboard/CarDashboardViewController.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

class AppWindow;
class CarObject;
class NavigationController;
class Screen;

// A car profile for the simulator with these PIDs and codes, written into `folder`.
std::filesystem::path writeCarProfile(const std::filesystem::path& folder, const std::vector<std::string>& pids,
                                      const std::vector<std::string>& storedCodes,
                                      const std::vector<std::string>& pendingCodes);

class LiveScreenHarness {
 public:
  // Starts the simulator with these arguments; the dashboard is pushed by showDashboard().
  explicit LiveScreenHarness(std::vector<std::string> simulatorArguments = {});
  ~LiveScreenHarness();

  // Pushes a dashboard for the car (none: Quick Scan) and waits until its rows show.
  bool showDashboard(std::shared_ptr<CarObject> car, bool waitForRows = true);
  bool waitForLiveRow(const std::string& key, int timeoutMs = 10000);
  // The simulator's received commands, in order.
  std::vector<std::string> commandsReceived() const;

  NavigationController* navigation() const;
  Screen* root() const { return _root; }
  QWidget* window() const;
  CarDashboardViewController* dashboard() const { return _dashboard; }
  Elm327Simulator& simulator() { return *_simulator; }
  const TemporaryHome& home() const { return _home; }

 private:
  TemporaryHome _home;
  std::filesystem::path _trace;
  std::unique_ptr<Elm327Simulator> _simulator;
  std::unique_ptr<AppWindow> _window;
  Screen* _root = nullptr;
  QPointer<CarDashboardViewController> _dashboard;
};

// The shipped pacing with a quicker start: the simulator answers at once.
ScanToolPacing simulatorPacing();
