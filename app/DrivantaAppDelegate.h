// What happens once when the application has finished launching, and when it ends.
#pragma once

#include <functional>

class DrivantaAppDelegate {
 public:
  DrivantaAppDelegate() = default;
  ~DrivantaAppDelegate();
  DrivantaAppDelegate(const DrivantaAppDelegate&) = delete;
  DrivantaAppDelegate& operator=(const DrivantaAppDelegate&) = delete;

  // Settings defaults, the log file, the replies left in reply journals, the rating
  // prompt, the accessory controller, then the window (when the screens have set showWindow).
  // From then on, until the delegate goes, recorded data that cannot be written (a full
  // disk) is said in one alert for each run of failures.
  void applicationDidFinishLaunching();
  // Persists the car archive and the reply cache.
  void applicationWillTerminate();
  // The reply history's days kept after upload from the settings, then the replies left
  // in reply journals: before anything reads the cars (the window's start-up, drivanta-cli).
  static void openStoredReplies();

  // Builds the window over "AppBackground.png" with the car list as root screen.
  std::function<void()> showWindow;
  // Without the log file standard error is a terminal: it gets warnings and errors only,
  // unless this asks for every line (--verbose).
  bool verboseStandardError = false;

 private:
  int _failedWritesObserver = 0;
};
