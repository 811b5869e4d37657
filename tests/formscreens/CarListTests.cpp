// The car list: walk-through, table states, edit mode, deleting, opening screens,
// and the whole sync against the local TLS server.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFontMetricsF>
#include <QMenu>
#include <QTest>
#include <map>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "screens/account/FirstUseViewController.h"
#include "screens/account/UserCredentialsViewController.h"
#include "screens/carentry/AddCarViewController.h"
#include "screens/carlist/CarCell.h"
#include "screens/carlist/CarCellView.h"
#include "screens/carlist/RootViewController.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationBar.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Spinner.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/settings/ScanToolSettingsController.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "storage/CarObjectCacheManager.h"
#include "tests/formscreens/ScreenTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

// Exercises the app's first screen, whose table holds the cars in section 0 and the settings rows
// in section 1. Tests put cars and settings in place, call window() to show the list, then click
// rows, bar buttons or keys and check which screen or alert comes up. Edit mode adds an "Add Car"
// row after the cars and gives each car a delete control. Changes are checked in the screen's own
// list, in the cache manager and on disk, since a car can be gone from one and still be in
// another.
QString rowText(TableView* table, IndexPath path) {
  auto* cell = table->cellForRow(path);
  return cell ? cell->textLabel()->text() : QString();
}

}  // namespace

// Helpers for the table and its edit mode. Those that assert return void, as a fatal assertion
// requires, and a failure leaves only the helper: the test itself goes on.
class CarList : public ScreenTest {
 protected:
  TableView* table() { return root().tableView(); }
  void clickEdit() { ASSERT_TRUE(uitest::clickBarButton(&window(), "Edit")); uitest::pumpEvents(); }
  void clickDone() { ASSERT_TRUE(uitest::clickBarButton(&window(), "Done")); uitest::pumpEvents(); }
  // Presses a car row's delete control, then the "Delete" button beside it.
  void deleteRow(int row) {
    // The list must be in edit mode, or there is no control to press. The confirmation button
    // comes only after the first click has been handled. This ends with the "Delete Car?" question
    // open, so nothing is deleted until the caller presses an answer.
    auto* cell = table()->cellForRow({0, row});
    ASSERT_TRUE(cell && cell->editingControl());
    cell->editingControl()->click();
    uitest::pumpEvents();
    ASSERT_TRUE(cell->deleteConfirmationButton());
    cell->deleteConfirmationButton()->click();
    uitest::pumpEvents();
  }
};

TEST_F(CarList, FirstLaunchWalksThroughQuickStartThenAccountCreationOnce) {
  // Set before the window is first asked for, because the walk-through is already expected on top
  // once window() returns.
  SettingsManager::defaultManager().setPreviouslyRun(false);
  window();
  ASSERT_TRUE(top<FirstUseViewController>()) << "the quick start shows first";
  EXPECT_EQ(root().firstuseState(), 1);
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Done"));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<UserCredentialsViewController>() != nullptr; }));
  auto* account = top<UserCredentialsViewController>();
  EXPECT_TRUE(account->isCreatingAccount());
  EXPECT_TRUE(account->isFirstUse());
  EXPECT_EQ(alertTitle(), "Welcome to Drivanta");
  pressAlert("Dismiss");
  // Still false in the middle of the walk-through: the flag is set only on the way back to the
  // list, so a launch that ends here would start it again.
  EXPECT_FALSE(SettingsManager::defaultManager().previouslyRun());
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Cancel"));  // leaves creation mode
  pressAlert("Dismiss");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));    // back to the list
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));
  EXPECT_TRUE(SettingsManager::defaultManager().previouslyRun());

  relaunch();  // the next launch shows the list directly
  window();
  EXPECT_EQ(topScreen(), &root());
  EXPECT_EQ(navigation().presentedController(), nullptr);
}

TEST_F(CarList, EmptyListShowsDirectionsAndEditModeTheAddCarRowWithoutSyncFooter) {
  window();
  // Both modes show exactly one row for an empty list, so the row's text and editing style are
  // what tells them apart.
  ASSERT_EQ(rows(table(), 0), 1);
  EXPECT_EQ(rowText(table(), {0, 0}), "Select Edit to add or remove cars");
  EXPECT_EQ(table()->footerViewForSection(0), nullptr);
  clickEdit();
  ASSERT_EQ(rows(table(), 0), 1);
  EXPECT_EQ(rowText(table(), {0, 0}), "Add Car");
  EXPECT_EQ(table()->cellForRow({0, 0})->editingStyle(), EditingStyle::Insert);
  EXPECT_EQ(table()->footerViewForSection(0), nullptr);
  ASSERT_TRUE(uitest::clickRow(table(), {0, 0}));
  EXPECT_TRUE(uitest::waitUntil([&] { return top<AddCarViewController>() != nullptr; }));
}

TEST_F(CarList, TwoCarsInEditModeCancelKeepsThemDeleteRemovesOne) {
  addCar("First");
  auto second = addCar("Second");
  // Worked out while the car exists, because the path is needed after the delete to show that its
  // data went too.
  auto folder = home.documents() / *second->carID();
  ASSERT_TRUE(std::filesystem::exists(folder));
  window();
  EXPECT_EQ(rows(table(), 0), 2);
  EXPECT_NE(table()->footerViewForSection(0), nullptr);
  clickEdit();
  // Two cars and the "Add Car" row.
  ASSERT_EQ(rows(table(), 0), 3);
  EXPECT_EQ(table()->cellForRow({0, 0})->editingStyle(), EditingStyle::Delete);
  // Settings rows take no part in editing.
  EXPECT_EQ(table()->cellForRow({1, 0})->editingStyle(), EditingStyle::None);

  deleteRow(1);
  EXPECT_EQ(alertTitle(), "Delete Car?");
  EXPECT_EQ(alertMessage(), "Deleting this car will also erase any data you have saved locally, do you wish to delete?");
  pressAlert("Cancel");
  // After Cancel the row count and the cache must both be as before; the second deleteRow() then
  // starts from the beginning.
  EXPECT_EQ(rows(table(), 0), 3);
  EXPECT_EQ(CarObjectCacheManager::defaultCacheManager().carsInCache(), 2u);

  deleteRow(1);
  pressAlert("Delete");
  // One car and the "Add Car" row; after Done only the car is left.
  EXPECT_EQ(rows(table(), 0), 2);
  EXPECT_EQ(root().carList().size(), 1u);
  EXPECT_EQ(CarObjectCacheManager::defaultCacheManager().carsInCache(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder));
  clickDone();
  EXPECT_EQ(rows(table(), 0), 1);
}

// Without edit mode: a car's row menu (right-click here) asks the same question.
TEST_F(CarList, ACarsRowMenuDeletesItAfterTheQuestion) {
  addCar("First");
  addCar("Second");
  window();
  TableCell* cell = table()->cellForRow({0, 1});
  ASSERT_NE(cell, nullptr);
  // Sent to the native window at the row's centre, so the click finds its own way to the row as a
  // real one would.
  QTest::mouseClick(cell->window()->windowHandle(), Qt::RightButton, {}, cell->mapTo(cell->window(), cell->rect().center()));
  auto* menu = table()->findChild<QMenu*>();
  ASSERT_TRUE(menu && menu->isVisible());
  // Runs the action directly; the menu is then closed by hand, since no click on it has done so.
  menu->actions().front()->trigger();
  menu->close();
  EXPECT_EQ(alertTitle(), "Delete Car?");
  pressAlert("Delete");
  EXPECT_EQ(root().carList().size(), 1u);
}

// Return on "Delete Car?" is the safe answer; deleting the last car takes the sync button
// away with the footer, so nothing is drawn (or clickable) over the Settings section.
TEST_F(CarList, ReturnKeepsTheCarAndDeletingTheLastCarTakesTheSyncButtonAway) {
  auto only = addCar("Only");
  window();
  clickEdit();
  deleteRow(0);
  ASSERT_EQ(alertTitle(), "Delete Car?");
  QTest::keyClick(alert(), Qt::Key_Return);
  uitest::pumpEvents(10);
  EXPECT_EQ(alert(), nullptr);
  EXPECT_EQ(CarObjectCacheManager::defaultCacheManager().carsInCache(), 1u) << "Return pressed Cancel";

  deleteRow(0);
  pressAlert("Delete");
  ASSERT_TRUE(root().carList().empty());
  clickDone();
  // Gives the table time to settle after the reload, so that a button left behind would be seen.
  uitest::pumpEvents(400);
  EXPECT_EQ(table()->footerViewForSection(0), nullptr);
  // Checked apart from the footer, because the button could stay on screen after the footer is
  // gone.
  EXPECT_FALSE(root().syncCarsButton()->isVisible());
}

TEST_F(CarList, ACarWithoutScanToolAddressOpensTheScannerSettings) {
  addCar("Coupé");
  // Empties the address on purpose: the dashboard test below taps a car without setting one and
  // gets through.
  SettingsManager::defaultManager().setScanToolIPAddress("");
  window();
  ASSERT_TRUE(uitest::clickRow(table(), {0, 0}));
  EXPECT_EQ(alertTitle(), "ERROR");
  EXPECT_EQ(alertMessage(), "You must configure a ScanTool before attempting to connect to your car.");
  EXPECT_TRUE(uitest::waitUntil([&] { return top<ScanToolSettingsController>() != nullptr; }));
}

TEST_F(CarList, ACarOrQuickScanOpensTheDashboardTitledAfterIt) {
  addCar("Coupé");
  window();
  ASSERT_TRUE(uitest::clickRow(table(), {0, 0}));
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() != &root(); }));
  EXPECT_EQ(topScreen()->title(), "Coupé");
  // Back to the list first: its Quick Scan button is needed, and the next wait would otherwise be
  // met at once by the dashboard still on top.
  navigation().popScreen(false);
  uitest::pumpEvents();
  ASSERT_TRUE(uitest::clickButton(&window(), "Quick Scan"));
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() != &root(); }));
  EXPECT_EQ(topScreen()->title(), "Quick Scan");
}

// In a wide window the list stays on the left; a car or a settings row opens in the right
// pane in place of what was open there.
TEST_F(CarList, InAWideWindowCarsAndSettingsOpenBesideTheList) {
  addCar("Coupé");
  window().resize(1280, 800);
  uitest::pumpEvents();
  ASSERT_TRUE(uitest::clickRow(table(), {0, 0}));
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() != &root(); }));
  EXPECT_EQ(topScreen()->title(), "Coupé");
  EXPECT_TRUE(root().isVisible());
  // If the list keeps the 320 pixels of the one-pane window, it covers 0 to 319, and an edge at
  // 321 leaves one pixel between the panes.
  EXPECT_EQ(topScreen()->geometry().left(), 321);
  EXPECT_EQ(navigation().navigationBarOf(topScreen())->titleText(), "Coupé");
  ASSERT_TRUE(uitest::clickRow(table(), {1, 0}));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<ScanToolSettingsController>() != nullptr; }));
  // The list and the settings. A count of 3 would mean that the dashboard was still underneath.
  EXPECT_EQ(navigation().screens().size(), 2) << "the dashboard made way for the settings";
  // Narrow again: the one pane goes to the screen that was open on the right, and the list is
  // hidden.
  window().resize(320, 480);
  uitest::pumpEvents();
  EXPECT_NE(top<ScanToolSettingsController>(), nullptr) << "one pane shows the open screen";
  EXPECT_FALSE(root().isVisible());
}

// The two big buttons from the keyboard: Ctrl+R scans, Ctrl+S syncs (only while shown).
TEST_F(CarList, TheQuickScanShortcutScansAndTheSyncOneWaitsForItsButton) {
  window();
  // Qt runs a window's shortcuts only while that window is active.
  window().activateWindow();
  QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
  // There is nothing to wait for when a key should do nothing, so a fixed time is given in which a
  // wrong sync could raise its alert.
  uitest::pumpEvents(200);
  EXPECT_EQ(alertTitle(), "") << "no cars: the sync button is not shown, its key does nothing";
  QTest::keyClick(&window(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() != &root(); }));
  EXPECT_EQ(topScreen()->title(), "Quick Scan");
}

TEST_F(CarList, TheSyncShortcutSyncsWhenTheButtonIsShown) {
  addCar("Coupé");
  window();
  window().activateWindow();
  // The shortcut counts only while the button is shown, so this separates a missing button from a
  // key that fails.
  ASSERT_TRUE(uitest::findButton(&window(), "Sync"));
  QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
  // No account is set here, so the request for one proves that the sync started, without any
  // server.
  EXPECT_TRUE(uitest::waitUntil([&] { return alertMessage().contains("in order to upload"); })) << "the sync asks for an account";
}

TEST_F(CarList, SettingsRowsOpenTheirScreensAndNameTheAccount) {
  window();
  EXPECT_EQ(table()->cellForRow({1, 1})->detailTextLabel()->text(), "No Account Configured");
  SettingsManager::defaultManager().setUsername("driver");
  // The row is read again after the reload, and the cell is fetched anew, so the check sees the
  // name just set.
  table()->reloadData();
  EXPECT_EQ(table()->cellForRow({1, 1})->detailTextLabel()->text(), "Currently logged in as: driver");
  ASSERT_TRUE(uitest::clickRow(table(), {1, 0}));
  EXPECT_TRUE(uitest::waitUntil([&] { return top<ScanToolSettingsController>() != nullptr; }));
  navigation().popScreen(false);
  uitest::pumpEvents();
  ASSERT_TRUE(uitest::clickRow(table(), {1, 1}));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<UserCredentialsViewController>() != nullptr; }));
  EXPECT_FALSE(top<UserCredentialsViewController>()->isCreatingAccount());
}

TEST_F(CarList, CarRowDrawsItsTextsAndTheSyncMarkOrSpinner) {
  auto car = addCar("Weekend coupé");
  // Chosen so that each unit rounds to one decimal: 24.56 gives 24.6 MPG, about 10.44 km/L gives
  // 10.4, and about 29.495 miles per imperial gallon gives 29.5.
  car->setAverageMPG(24.56);
  car->setSynchronized(true);
  window();
  auto* cell = dynamic_cast<CarCell*>(table()->cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(table()->rectForRow({0, 0}).height(), 75);
  auto* view = cell->carView();
  EXPECT_EQ(view->nameText(), "Weekend coupé");
  EXPECT_EQ(view->yearMakeModelText(), "2009 Nissan 350Z");
  EXPECT_EQ(view->fuelEconomyText(), "24.6 MPG");
  // The same view is asked again with no reload in between, so the text must follow the settings
  // at the moment it is read.
  SettingsManager::defaultManager().setUseMetric(true);
  EXPECT_EQ(view->fuelEconomyText(), "9.6 L/100 km");  // 235.215 / 24.56
  SettingsManager::defaultManager().setFuelEconomyInKilometresPerLitre(true);
  EXPECT_EQ(view->fuelEconomyText(), "10.4 km/L");
  // The km/L setting stays on, yet the text returns to miles per gallon: it counts only while
  // metric units are in use, and the imperial gallon setting takes over when they are not.
  SettingsManager::defaultManager().setUseMetric(false);
  SettingsManager::defaultManager().setFuelEconomyInImperialGallons(true);
  EXPECT_EQ(view->fuelEconomyText(), "29.5 MPG (imp)");
  EXPECT_TRUE(view->isSynchronized());
  EXPECT_FALSE(view->activityView()->isVisible());

  car->setSyncInProgress(true);
  // One response of four makes the 25% expected below.
  car->setNumResponses(4);
  car->setCurrentResponse(1);
  table()->reloadData();
  // Fetched again, since after a reload the row may have a different cell.
  view = dynamic_cast<CarCell*>(table()->cellForRow({0, 0}))->carView();
  EXPECT_TRUE(view->activityView()->isVisible());
  EXPECT_EQ(view->activityText(), "25%");
}

// With its Delete button shown the row is narrower: the fuel economy stays clear of the
// date and every text stays inside the row.
TEST_F(CarList, ARowShowingItsDeleteButtonKeepsItsTextsApartAndInside) {
  auto car = addCar("Weekend coupé");
  // Three digits before the point make the fuel text wide, which is the hard case for the date
  // beside it.
  car->setAverageMPG(124.5);
  window();
  clickEdit();
  auto* cell = dynamic_cast<CarCell*>(table()->cellForRow({0, 0}));
  ASSERT_TRUE(cell && cell->editingControl());
  cell->editingControl()->click();
  // Lets the row finish making room for the button before its layout is measured.
  uitest::pumpEvents(400);
  ASSERT_TRUE(cell->deleteConfirmationButton() && cell->deleteConfirmationButton()->isVisible());
  auto* view = cell->carView();
  auto layout = view->textLayout();
  EXPECT_FALSE(layout.fuelEconomy.intersects(layout.lastUpload));
  EXPECT_GE(layout.lastUpload.width(), 40) << "the date keeps room to show";
  const QString date = view->shownLastUploadText();
  // U+2026 is the ellipsis. The date must fit by taking a shorter form, not by being cut off.
  EXPECT_FALSE(date.contains(QChar(0x2026))) << date.toStdString();
  EXPECT_LE(QFontMetricsF(systemFont(12)).horizontalAdvance(date), layout.lastUpload.width()) << date.toStdString();
  const QRectF inside(QPointF(0, 0), QSizeF(view->size()));
  for (const QRectF& box : {layout.name, layout.yearMakeModel, layout.lastUpload, layout.fuelEconomy}) {
    EXPECT_TRUE(inside.contains(box)) << box.x() << "," << box.width() << " in " << view->width();
  }
  const QRect button = cell->deleteConfirmationButton()->geometry();
  // The view's right edge, in the cell's coordinates, may pass the button's left edge by one pixel
  // at most.
  EXPECT_LE(view->mapTo(cell, QPoint(view->width(), 0)).x(), button.left() + 1);
}

TEST_F(CarList, AMissingYearOrMakeLeavesNoGapsInTheSecondLine) {
  auto car = addCar("Bare");
  car->setYear(std::nullopt);
  car->setModel(std::nullopt);
  window();
  auto* view = dynamic_cast<CarCell*>(table()->cellForRow({0, 0}))->carView();
  // The missing year takes its space with it, while the make keeps the one that follows it, hence
  // the space at the end.
  EXPECT_EQ(view->yearMakeModelText(), "Nissan ");
}

TEST_F(CarList, TheSecondLineEndsWithTheVinWhenKnown) {
  auto full = addCar("Full");
  full->setVIN(std::string("1FADP3F29DL000001"));
  auto bare = addCar("Bare");
  bare->setYear(std::nullopt);
  bare->setMake(std::nullopt);
  bare->setModel(std::nullopt);
  bare->setVIN(std::string("1FADP3F29DL000001"));
  addCar("Without");
  window();
  // Looked up by name, so the test does not depend on the order of the rows. With no year, make or
  // model the separating dot must go as well.
  const std::map<QString, QString> expected = {{"Full", "2009 Nissan 350Z \u00B7 1FADP3F29DL000001"},
                                               {"Bare", "1FADP3F29DL000001"},
                                               {"Without", "2009 Nissan 350Z"}};
  for (int row = 0; row < 3; ++row) {
    auto* view = dynamic_cast<CarCell*>(table()->cellForRow({0, row}))->carView();
    EXPECT_EQ(view->subtitleText(), expected.at(view->nameText())) << view->nameText().toStdString();
    // The shown text may be shortened to fit the row, but then the car's description gives way and
    // the VIN at the end stays whole.
    const QString shown = view->shownSubtitleText();
    EXPECT_LE(QFontMetricsF(systemFont(12)).horizontalAdvance(shown), view->textLayout().yearMakeModel.width());
    EXPECT_EQ(shown.endsWith("1FADP3F29DL000001"), view->nameText() != "Without") << "the VIN shown whole";
  }
}

TEST_F(CarList, TheCarEntryScreenAddsACarToTheListAndTheArchive) {
  window();
  clickEdit();
  ASSERT_TRUE(uitest::clickRow(table(), {0, 0}));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<AddCarViewController>() != nullptr; }));
  auto* entry = top<AddCarViewController>();
  entry->carNameCell()->textField()->setText("New one");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));
  ASSERT_EQ(root().carList().size(), 1u);
  EXPECT_EQ(rows(table(), 0), 2);  // still editing: the car and "Add Car"
  // Drops what is held in memory, so the next line has to read the archive; a car kept only in
  // memory until the app quits would be missing.
  CarObjectCacheManager::defaultCacheManager().resetForTesting();  // as after a crash: the archive has it
  EXPECT_EQ(CarObjectCacheManager::defaultCacheManager().cars().size(), 1u);
}

// The window and drivanta-cli at once on one car archive: what each adds or removes stays so.
TEST_F(CarList, TheWindowAndTheCommandLineShareTheCarArchive) {
  addCar("First");
  // The command line runs as its own process and sees only what is on disk, so the car must be
  // written before it starts.
  ASSERT_TRUE(CarObjectCacheManager::defaultCacheManager().persistArchive());
  window();
  auto added = runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "add", "--name", "From the terminal"}, home.root());
  ASSERT_EQ(added.status, 0) << added.err;
  // Removes the car that the window took into its list earlier, so that list no longer matches the
  // archive.
  auto removed = runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "remove", *root().carList()[0]->carID(), "--yes"},
                            home.root());
  ASSERT_EQ(removed.status, 0) << removed.err;

  clickEdit();
  // Row 1 is "Add Car" whether the window still lists "First" or has picked up the terminal's car:
  // there is one car either way.
  ASSERT_TRUE(uitest::clickRow(table(), {0, 1}));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<AddCarViewController>() != nullptr; }));
  top<AddCarViewController>()->carNameCell()->textField()->setText("From the window");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));

  // Asks the other program again: "First" must not have come back, and neither of the two new cars
  // may be lost.
  auto listed = nlohmann::json::parse(runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "--json"}, home.root()).out);
  std::vector<std::string> names;
  for (const auto& each : listed) names.push_back(each["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"From the terminal", "From the window"}))
      << "the window's old list was written over the other program's changes";
}

TEST_F(CarList, ACarThatAnotherProgramRecordsIsNotDeleted) {
  auto car = addCar("Recording");
  ASSERT_TRUE(CarObjectCacheManager::defaultCacheManager().persistArchive());
  // Another program's journal of the car, held as a recorder holds it.
  const auto journal = home.documents() / *car->carID() / "ScanToolResponseJournal-1-0000000b.log";
  int held = ::open(journal.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  // A flock belongs to the opened file, not to the process, so this lock also stands in the way of
  // the app code in the same process when it opens the journal itself. LOCK_NB makes a lock that
  // cannot be had fail the test instead of hanging it.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  window();
  clickEdit();
  deleteRow(0);
  pressAlert("Delete");
  // The question was answered with Delete, so the refusal comes from the attempt itself, and the
  // car's row and folder must both still be there.
  EXPECT_EQ(alertTitle(), "ERROR");
  EXPECT_EQ(alertMessage(), "Recording is being recorded by another program; stop that recording first");
  pressAlert("Dismiss");
  EXPECT_EQ(root().carList().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(home.documents() / *car->carID()));
  ::close(held);
}

TEST_F(CarList, TheSyncMarkIsATickOnceSynchronisedElseAWarning) {
  auto synced = addCar("Synced");
  synced->setSynchronized(true);
  addCar("Waiting");
  window();
  // A point inside both marks (the tick's green disc, the warning's yellow triangle).
  auto markAt = [&](int row) { return uitest::pixelAt(uitest::grab(table()->cellForRow({0, row})), 19.5, 44.5); };
  // Colours are compared by how far one channel leads another, not by exact values, which leaves
  // room for differences in drawing. Green must lead red in the tick; in the yellow warning red
  // and green must both lead blue.
  QColor tick = markAt(0);
  QColor warning = markAt(1);
  EXPECT_GT(tick.green(), tick.red() + 40) << tick.name().toStdString();
  EXPECT_GT(warning.red(), warning.blue() + 80) << warning.name().toStdString();
  EXPECT_GT(warning.green(), warning.blue() + 60) << warning.name().toStdString();
}

TEST_F(CarList, TheAddCarRowsInsertControlOpensTheCarEntry) {
  addCar("Only");
  window();
  clickEdit();
  auto* addRow = table()->cellForRow({0, 1});
  ASSERT_TRUE(addRow && addRow->editingControl());
  EXPECT_EQ(addRow->editingStyle(), EditingStyle::Insert);
  // Uses the control at the row's edge; tapping the row itself is the other way in and is tested
  // elsewhere.
  addRow->editingControl()->click();
  EXPECT_TRUE(uitest::waitUntil([&] { return top<AddCarViewController>() != nullptr; }));
}

TEST_F(CarList, ASerialScanToolNeedsItsDeviceNotAnAddress) {
  addCar("Coupé");
  auto& settings = SettingsManager::defaultManager();
  // Only the kind of connection changes; the address stays set, and must not count for a serial
  // tool.
  settings.setScanToolConnection(kScanToolConnectionSerial);
  window();
  ASSERT_TRUE(uitest::clickRow(table(), {0, 0}));  // an address, but no device
  EXPECT_EQ(alertMessage(), "You must configure a ScanTool before attempting to connect to your car.");
  EXPECT_TRUE(uitest::waitUntil([&] { return top<ScanToolSettingsController>() != nullptr; }));
  ASSERT_NE(alert(), nullptr);
  // Presses the alert's first button, whatever its title, so that this alert cannot be taken for
  // the dashboard's further down.
  pressAlert(alert()->buttonTitles().value(0));
  navigation().popScreen(false);  // leaving stores the serial kind the screen showed
  uitest::pumpEvents();

  // Now the other way round: a device and no address, which must be enough to open the dashboard.
  settings.setScanToolIPAddress("");
  settings.setScanToolSerialDevice((home.root() / "no-adapter").string());  // never opened for real
  ASSERT_TRUE(uitest::clickRow(table(), {0, 0}));
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() != &root(); }));
  EXPECT_EQ(topScreen()->title(), "Coupé");
  // The dashboard tries the device; there is none, and it says so in the user's terms.
  EXPECT_TRUE(uitest::waitUntil([&] { return alert() != nullptr; }));
  // The message must name the configured path, so the user can see which device was tried.
  EXPECT_EQ(alertMessage().toStdString(), "No adapter at " + (home.root() / "no-adapter").string() + ": is it plugged in?");
}
