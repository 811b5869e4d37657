// The scanner settings with the default values, for the screenshot harness.
#include "screens/carlist/RootViewController.h"
#include "screens/forms/ScreenshotSandbox.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/screenshots/ScreenshotRegistry.h"
#include "screens/settings/ScanToolSettingsController.h"

DRIVANTA_SCREENSHOT("settings", [] {
  useFreshScreenshotHome();
  auto window = screenshotWindow(new RootViewController);
  static_cast<AppWindow*>(window.get())->navigationController()->pushScreen(new ScanToolSettingsController, false);
  return window;
});
