// The about screen, the support mail composer and the help page, for the screenshot harness.
#include "app/SupportMail.h"
#include "platform/DeviceInfo.h"
#include "screens/about/AboutViewController.h"
#include "screens/about/HelpViewController.h"
#include "screens/about/MailComposerViewController.h"
#include "screens/carlist/RootViewController.h"
#include "screens/forms/ScreenshotSandbox.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/screenshots/ScreenshotRegistry.h"

namespace {

std::unique_ptr<QWidget> windowWithAbout() {
  useFreshScreenshotHome();
  auto window = screenshotWindow(new RootViewController);
  static_cast<AppWindow*>(window.get())->navigationController()->pushScreen(new AboutViewController, false);
  return window;
}

NavigationController* navigationOf(const std::unique_ptr<QWidget>& window) {
  return static_cast<AppWindow*>(window.get())->navigationController();
}

}  // namespace

DRIVANTA_SCREENSHOT("about", [] { return windowWithAbout(); });

DRIVANTA_SCREENSHOT("about-support-mail", [] {
  auto window = windowWithAbout();
  std::string log = "[INFO] main (12): Drivanta started\n";
  DeviceInfo device{"ThinkPad X13", "Debian GNU/Linux", "12"};
  auto* composer = new MailComposerViewController(supportMail(device, Bytes(log.begin(), log.end())));
  navigationOf(window)->presentModalScreen(composer, false);
  return window;
});

DRIVANTA_SCREENSHOT("help", [] {
  auto window = windowWithAbout();
  navigationOf(window)->presentModalScreen(new HelpViewController, false);
  return window;
});
