// The kit's sample screen in the states its screenshots show.
#include "platform/qt/Translations.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/NavigationController.h"
#include "screens/harness/sample/KitSampleScreen.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/GlobalAppToolbar.h"
#include "screens/kit/Label.h"
#include <QAbstractButton>

namespace {
std::unique_ptr<AppWindow> sampleWindow(KitSampleScreen** screen = nullptr) {
  auto* sample = new KitSampleScreen;
  if (screen) *screen = sample;
  auto window = std::make_unique<AppWindow>(sample);
  window->navigationController()->navigationBar()->setBarStyle(BarStyle::Black);
  window->navigationController()->navigationBar()->setTintColor(unitColor(0.3, 0.3, 0.3));
  return window;
}
}  // namespace

DRIVANTA_SCREENSHOT("kit-sample", [] { return std::unique_ptr<QWidget>(sampleWindow().release()); });

DRIVANTA_SCREENSHOT("kit-sample-editing", [] {
  KitSampleScreen* screen = nullptr;
  auto window = sampleWindow(&screen);
  screen->setEditing(true, false);
  return std::unique_ptr<QWidget>(window.release());
});

DRIVANTA_SCREENSHOT("kit-alert", [] {
  auto window = sampleWindow();
  showAlert(window.get(), {localized("Delete Car?"),
                           localized("Deleting this car will also erase any data you have saved locally, do you wish to delete?"),
                           localized("Cancel"), {}, localized("Delete"), {}});
  return std::unique_ptr<QWidget>(window.release());
});

DRIVANTA_SCREENSHOT("kit-action-sheet", [] {
  auto window = sampleWindow();
  showActionSheet(window.get(),
                  {localized("Clearing your check engine light is a potentially dangerous action and should only be "
                             "attempted by trained mechanics.  Are you sure you wish to clear the check engine light?"),
                   {}, localized("Cancel"), {}, localized("Clear Light"), {}});
  return std::unique_ptr<QWidget>(window.release());
});

DRIVANTA_SCREENSHOT("kit-busy", [] {
  KitSampleScreen* screen = nullptr;
  auto window = sampleWindow(&screen);
  window->show();
  screen->hud()->messageLabel()->setText(localized("Creating Cars"));
  screen->hud()->show();
  return std::unique_ptr<QWidget>(window.release());
});

DRIVANTA_SCREENSHOT("kit-sample-delete", [] {
  KitSampleScreen* screen = nullptr;
  auto window = sampleWindow(&screen);
  screen->setEditing(true, false);
  window->show();
  screen->tableView()->cellForRow({0, 1})->editingControl()->click();
  screen->tableView()->selectRow({1, 0}, false);
  return std::unique_ptr<QWidget>(window.release());
});

DRIVANTA_SCREENSHOT("kit-toolbar", [] {
  KitSampleScreen* screen = nullptr;
  auto window = sampleWindow(&screen);
  QWidget* toolbar = GlobalAppToolbar::sharedToolbar();
  toolbar->setParent(window.get());
  toolbar->show();
  return std::unique_ptr<QWidget>(window.release());
});
