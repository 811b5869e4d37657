// The car list in its main states, for the screenshot harness.
#include <QAbstractButton>

#include "screens/carlist/RootViewController.h"
#include "screens/harness/screenshots/ScreenshotSandbox.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/TableCell.h"
#include "screens/kit/TableView.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"

namespace {

RootViewController* rootWithTwoCars() {
  useFreshScreenshotHome();
  addScreenshotCar("Weekend coupé", "2009", "Nissan", "350Z", 24.6, true);
  addScreenshotCar("Family wagon", "2014", "Volvo", "V70", 38.2, false)->setVIN(std::string("YV1BW982XE1000005"));
  return new RootViewController;
}

}  // namespace

DRIVANTA_SCREENSHOT("carlist-empty", [] {
  useFreshScreenshotHome();
  return screenshotWindow(new RootViewController);
});

DRIVANTA_SCREENSHOT("carlist-empty-editing", [] {
  useFreshScreenshotHome();
  auto* root = new RootViewController;
  auto window = screenshotWindow(root);
  root->setEditing(true, false);
  return window;
});

DRIVANTA_SCREENSHOT("carlist-cars", [] { return screenshotWindow(rootWithTwoCars()); });

DRIVANTA_SCREENSHOT("carlist-cars-wide", [] {
  auto window = screenshotWindow(rootWithTwoCars());
  window->resize(800, 480);  // two panes: the list beside an empty right pane
  return window;
});

DRIVANTA_SCREENSHOT("carlist-editing", [] {
  auto* root = rootWithTwoCars();
  auto window = screenshotWindow(root);
  root->setEditing(true, false);
  return window;
});

// A row with its Delete button beside it.
DRIVANTA_SCREENSHOT("carlist-row-delete", [] {
  auto* root = rootWithTwoCars();
  auto window = screenshotWindow(root);
  root->viewWillAppear(false);  // the cars, as on display
  root->setEditing(true, false);
  if (TableCell* cell = root->tableView()->cellForRow({0, 0}); cell && cell->editingControl()) {
    cell->editingControl()->click();
  }
  return window;
});

DRIVANTA_SCREENSHOT("carlist-delete-confirmation", [] {
  auto* root = rootWithTwoCars();
  auto window = screenshotWindow(root);
  root->askForDeleteConfirmation();
  return window;
});

DRIVANTA_SCREENSHOT("carlist-syncing", [] {
  auto* root = rootWithTwoCars();
  auto window = screenshotWindow(root);
  root->viewWillAppear(false);
  auto car = root->carList().at(1);
  car->setSyncInProgress(true);
  car->setNumResponses(4);
  car->setCurrentResponse(2);
  return window;
});
