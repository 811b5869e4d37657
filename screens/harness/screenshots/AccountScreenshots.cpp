// The account screen in both modes and the quick start, for the screenshot harness.
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "app/SettingsManager.h"
#include "screens/account/FirstUseViewController.h"
#include "screens/account/UserCredentialsViewController.h"
#include "screens/carlist/RootViewController.h"
#include "screens/harness/screenshots/ScreenshotSandbox.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"

namespace {

std::unique_ptr<QWidget> windowWithAccount(bool creating) {
  useFreshScreenshotHome();
  SettingsManager::defaultManager().setUsername("driver");
  SettingsManager::defaultManager().setPassword("example");
  auto window = screenshotWindow(new RootViewController);
  auto* account = new UserCredentialsViewController;
  account->setStartWithCreateAccount(creating);
  static_cast<AppWindow*>(window.get())->navigationController()->pushScreen(account, false);
  return window;
}

}  // namespace

DRIVANTA_SCREENSHOT("account", [] { return windowWithAccount(false); });
DRIVANTA_SCREENSHOT("account-create", [] { return windowWithAccount(true); });

DRIVANTA_SCREENSHOT("quickstart", [] {
  useFreshScreenshotHome();
  auto window = screenshotWindow(new RootViewController);
  static_cast<AppWindow*>(window.get())->navigationController()->presentModalScreen(new FirstUseViewController, false);
  return window;
});

DRIVANTA_SCREENSHOT("quickstart-second-step", [] {
  useFreshScreenshotHome();
  auto window = screenshotWindow(new RootViewController);
  auto* quickStart = new FirstUseViewController;
  static_cast<AppWindow*>(window.get())->navigationController()->presentModalScreen(quickStart, false);
  QTimer::singleShot(0, quickStart, [quickStart] {
    auto* bar = quickStart->scrollView()->verticalScrollBar();
    bar->setValue(bar->maximum());
  });
  return window;
});
