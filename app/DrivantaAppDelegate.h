// What happens once when the application has finished launching, and when it ends.
#pragma once

#include <functional>

class DrivantaAppDelegate {
 public:
  // Settings defaults, the log file, the replies left in reply journals, the rating
  // prompt, the accessory controller, then the window (when the screens have set showWindow).
  void applicationDidFinishLaunching();
  // Persists the car archive and the reply cache.
  void applicationWillTerminate();
  // The reply history's days kept after upload from the settings, then the replies left
  // in reply journals: before anything reads the cars (the window's start-up, drivanta-cli).
  static void openStoredReplies();

  // Builds the window over "AppBackground.png" with the car list as root screen.
  std::function<void()> showWindow;
};
