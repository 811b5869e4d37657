// The car entry form, empty and with a validation error, for the screenshot harness.
#include "screens/carentry/AddCarViewController.h"
#include "screens/carlist/RootViewController.h"
#include "screens/forms/ScreenshotSandbox.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TextField.h"
#include "screens/screenshots/ScreenshotRegistry.h"
#include "screens/widgets/ShortTextEntryCell.h"

namespace {

std::unique_ptr<QWidget> windowWithCarEntry(AddCarViewController** entry) {
  useFreshScreenshotHome();
  auto window = screenshotWindow(new RootViewController);
  *entry = new AddCarViewController;
  static_cast<AppWindow*>(window.get())->navigationController()->pushScreen(*entry, false);
  return window;
}

}  // namespace

DRIVANTA_SCREENSHOT("carentry", [] {
  AddCarViewController* entry = nullptr;
  return windowWithCarEntry(&entry);
});

DRIVANTA_SCREENSHOT("carentry-validation-error", [] {
  AddCarViewController* entry = nullptr;
  auto window = windowWithCarEntry(&entry);
  entry->carNameCell()->textField()->setText("Weekend coupé");
  entry->carYearCell()->textField()->setText("1980");
  entry->saveCar();
  return window;
});
