#include "screens/carlist/RootViewController.h"

#include <algorithm>
#include <functional>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "platform/qt/Translations.h"
#include "screens/about/AboutViewController.h"
#include "screens/account/FirstUseViewController.h"
#include "screens/account/UserCredentialsViewController.h"
#include "screens/carlist/CarCell.h"
#include "screens/carlist/DashboardLink.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Spinner.h"
#include "screens/settings/ScanToolSettingsController.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "storage/CarObjectCacheManager.h"

namespace {

constexpr int kCarRowHeight = 75;
constexpr int kHeaderHeight = 40;
constexpr int kSyncFooterHeight = 50;
constexpr QKeyCombination kQuickScanShortcut = Qt::CTRL | Qt::Key_R;
constexpr QKeyCombination kSyncShortcut = Qt::CTRL | Qt::Key_S;

bool isMissing(const std::optional<std::string>& value) { return !value || value->empty(); }

// A serial adapter is reached through its device, a Wi-Fi one through its address.
bool scanToolConfigured(const SettingsManager& settings) {
  if (settings.scanToolConnection() == kScanToolConnectionSerial) return !isMissing(settings.scanToolSerialDevice());
  return !isMissing(settings.scanToolIPAddress());
}

// The table's header and the sync footer follow the table's width: the Quick Scan
// button spans it, the sync button stays centred (at x = 15 on the 320-point canvas).
class WidthFollowingView : public QWidget {
 public:
  WidthFollowingView(int height, std::function<void(QWidget&)> layout) : _layout(std::move(layout)) {
    resize(320, height);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    _layout(*this);
  }

 private:
  std::function<void(QWidget&)> _layout;
};


}  // namespace

RootViewController::RootViewController()
    : TableScreen(TableStyle::Plain), _serverFlow(std::make_unique<CarListServerFlow>(static_cast<Host&>(*this))) {
  setTitle(localized("My Cars"));
  setTitleImage("TitleLogo.png");
  setRightBarItem(BarItem::editButton());
  setLeftBarItem(BarItem::bordered(localized("Help"), [this] { showHelpView(); }));
  tableView()->setBackgroundColor(Qt::transparent);
  tableView()->setAllowsSelectionDuringEditing(true);

  auto* header = new WidthFollowingView(64, [this](QWidget& view) {
    _quickScanButton->setGeometry(10, 10, view.width() - 20, 54);
  });
  _quickScanButton = new ImageButton(header);
  _quickScanButton->setGeometry(10, 10, header->width() - 20, 54);
  _quickScanButton->setImageRect(QRectF(16, 10, 34, 34));
  _quickScanButton->setText(localized("Quick Scan"));
  _quickScanButton->setAccessibleName(localized("Quick Scan"));
  _quickScanButton->setFont(boldSystemFont(22));
  _quickScanButton->setTitleColor(ImageButton::State::Normal, unitColor(0.2, 0.2, 0.2));
  _quickScanButton->setTitleColor(ImageButton::State::Highlighted, Qt::white);
  _quickScanButton->setTitleShadowColor(ImageButton::State::Normal, Qt::white);
  _quickScanButton->setTitleShadowOffset(QPointF(0, 1));
  _quickScanButton->setImage(ImageButton::State::Normal, "QuickScanIcon.png");
  _quickScanButton->setBackgroundImage(ImageButton::State::Normal, "custombuttonnormal.png");
  _quickScanButton->setBackgroundImage(ImageButton::State::Highlighted, "custombuttonpressed.png");
  _quickScanButton->setBackgroundCaps(12, 12);
  connect(_quickScanButton, &QAbstractButton::clicked, this, [this] { quickScan(); });
  // Keyboard users reach the two big buttons directly (they act only while shown).
  _quickScanButton->setShortcut(QKeySequence(kQuickScanShortcut));
  _quickScanButton->setToolTip(localized("Quick Scan (%1)").arg(QKeySequence(kQuickScanShortcut).toString(QKeySequence::NativeText)));
  tableView()->setTableHeaderView(header);

  _syncCarsButtonView = new WidthFollowingView(kSyncFooterHeight, [this](QWidget& view) {
    _syncCarsButton->setGeometry((view.width() - 290) / 2, 5, 290, 40);
  });
  _syncCarsButtonView->setParent(this);
  _syncCarsButtonView->hide();
  _syncCarsButton = new ImageButton(_syncCarsButtonView);
  _syncCarsButton->setGeometry(15, 5, 290, 40);
  _syncCarsButton->setBackgroundImage(ImageButton::State::Normal, "SyncButtonLarge.png");
  _syncCarsButton->setBackgroundImage(ImageButton::State::Highlighted, "SyncButtonLarge-highlighted.png");
  _syncCarsButton->setAccessibleName(localized("Sync"));
  connect(_syncCarsButton, &QAbstractButton::clicked, this, [this] { syncCars(); });
  _syncCarsButton->setShortcut(QKeySequence(kSyncShortcut));
  _syncCarsButton->setToolTip(localized("Sync Cars & Data (%1)").arg(QKeySequence(kSyncShortcut).toString(QKeySequence::NativeText)));
}

// ---- appearing and the first-use walk-through

void RootViewController::viewWillAppear(bool) {
  if (auto* navigation = navigationController()) {
    navigation->navigationBar()->setBarStyle(BarStyle::Black);
    navigation->navigationBar()->setTintColor(unitColor(0.3, 0.3, 0.3));
  }
  if (_carList.empty()) _carList = CarObjectCacheManager::defaultCacheManager().cars();
}

void RootViewController::viewDidAppear(bool) {
  if (_carList.empty()) {
    showNoCarsFound();
    _syncCarsButton->setEnabled(false);
  } else {
    _syncCarsButton->setEnabled(true);
  }
  tableView()->reloadData();
  auto& settings = SettingsManager::defaultManager();
  if (settings.previouslyRun()) return;
  if (_firstuseState == 2) settings.setPreviouslyRun(true);
  else processFirstUseState();
}

void RootViewController::processFirstUseState() {
  if (_firstuseState == 0) {
    _firstuseState = 1;
    showHelpView();
  } else if (_firstuseState == 1) {
    _firstuseState = 2;
    pushUserCredentialsView(true, true);
  }
}

// ---- opening other screens
// Each opens directly above the list, in place of what was open there: beside the list
// in two panes, over it in one.

void RootViewController::quickScan() { pushDashboardView(nullptr); }

void RootViewController::showHelpView() {
  if (navigationController()) navigationController()->presentModalScreen(new FirstUseViewController, true);
}

void RootViewController::pushDashboardView(const CarObjectPtr& car) {
  if (!scanToolConfigured(SettingsManager::defaultManager())) {
    showErrorMessage(localized("You must configure a ScanTool before attempting to connect to your car."));
    pushScanToolSettingsView();
    return;
  }
  if (navigationController()) navigationController()->showAboveRoot(makeDashboardScreen(car), true);
}

void RootViewController::pushAddCarView() {
  auto* screen = new AddCarViewController;
  screen->setDelegate(this);
  if (navigationController()) navigationController()->showAboveRoot(screen, true);
}

void RootViewController::pushScanToolSettingsView() {
  if (navigationController()) navigationController()->showAboveRoot(new ScanToolSettingsController, true);
}

void RootViewController::pushAboutView() {
  if (navigationController()) navigationController()->showAboveRoot(new AboutViewController, true);
}

void RootViewController::pushUserCredentialsView(bool startWithCreateAccount, bool firstUse) {
  auto* screen = new UserCredentialsViewController;
  screen->setStartWithCreateAccount(startWithCreateAccount);
  screen->setFirstUse(firstUse);
  if (navigationController()) navigationController()->showAboveRoot(screen, true);
}

// ---- the table

bool RootViewController::isCarRow(IndexPath path) const {
  return path.section == CarSection && !loadingCars() && path.row < static_cast<int>(_carList.size());
}

bool RootViewController::isAddCarRow(IndexPath path) const {
  return path.section == CarSection && !loadingCars() && isEditing() && path.row == static_cast<int>(_carList.size());
}

int RootViewController::numberOfSections(TableView&) { return 2; }

int RootViewController::numberOfRows(TableView&, int section) {
  if (section == SettingsSection) return SettingsRowCount;
  if (loadingCars()) return 1;
  int cars = static_cast<int>(_carList.size());
  if (cars == 0) return 1;  // the directions or the add-car row
  return isEditing() ? cars + 1 : cars;
}

qreal RootViewController::heightForRow(TableView&, IndexPath path) {
  if (path.section == CarSection && (loadingCars() || isCarRow(path))) return kCarRowHeight;
  return 44;
}

LoadingCell* RootViewController::ensureLoadingCell() {
  if (!_loadingCell) _loadingCell = new LoadingCell;
  return _loadingCell;
}

TableCell* RootViewController::plainGreyCell(TableView& table, const QString& identifier, const QString& text) {
  auto* cell = table.dequeueReusableCell(identifier);
  if (!cell) cell = new TableCell(CellStyle::Default, identifier);
  cell->textLabel()->setText(text);
  cell->textLabel()->setFont(systemFont(16));
  cell->textLabel()->setTextColor(Qt::gray);
  cell->setAccessibleName(text);
  return cell;
}

TableCell* RootViewController::cellForRow(TableView& table, IndexPath path) {
  if (path.section == SettingsSection) return settingsCell(table, path.row);
  if (loadingCars()) return ensureLoadingCell();
  if (isCarRow(path)) {
    auto* cell = static_cast<CarCell*>(table.dequeueReusableCell(CarCell::kReuseIdentifier));
    if (!cell) cell = new CarCell;
    const auto& car = _carList[static_cast<std::size_t>(path.row)];
    cell->setCar(car);
    cell->setSynchronized(car->isSynchronized());
    cell->setSynchronizing(car->syncInProgress());
    QString progress;
    if (car->syncInProgress() && car->numResponses() > 0) {
      progress = QString::asprintf("%d%%", static_cast<int>(100ULL * car->currentResponse() / car->numResponses()));
    }
    cell->setActivityText(progress);
    return cell;
  }
  if (isEditing()) {
    auto* cell = plainGreyCell(table, "AddCarCell", localized("Add Car"));
    cell->setEditingAccessory(Accessory::DisclosureIndicator);
    return cell;
  }
  auto* cell = plainGreyCell(table, "DirectionsCell", localized("Select Edit to add or remove cars"));
  cell->setSelectionStyle(SelectionStyle::None);
  return cell;
}

TableCell* RootViewController::settingsCell(TableView& table, int row) {
  struct Item {
    const char* title;
    const char* subtitle;
    const char* icon;
  };
  static const Item items[SettingsRowCount] = {
      {"Configure Scanner", "Change the settings for your scanner.", "SettingsScanner.png"},
      {"Account Settings", "", "SettingsAccount.png"},
      {"About", "Support - Share - Ratings", "SettingsAbout.png"},
      {"Download Car List", "Your account's cars on the server.", "SyncIcon.png"},
  };
  const Item& item = items[std::clamp(row, 0, SettingsRowCount - 1)];
  QString identifier = QString("SettingsCell%1").arg(row);
  auto* cell = table.dequeueReusableCell(identifier);
  if (!cell) cell = new TableCell(CellStyle::Subtitle, identifier);
  cell->textLabel()->setText(localized(item.title));
  cell->textLabel()->setFont(boldSystemFont(18));
  QString subtitle = localized(item.subtitle);
  if (row == AccountRow) {
    auto username = SettingsManager::defaultManager().username();
    subtitle = isMissing(username) ? localized("No Account Configured")
                                   : localized("Currently logged in as:") + " " + QString::fromStdString(*username);
  }
  cell->detailTextLabel()->setText(subtitle);
  cell->detailTextLabel()->setFont(systemFont(12));
  cell->setImage(item.icon);
  cell->setAccessory(Accessory::DisclosureIndicator);
  cell->setAccessibleName(localized(item.title));
  return cell;
}

QWidget* RootViewController::viewForHeader(TableView&, int section) {
  auto& view = section == CarSection ? _carListSectionHeaderView : _settingsSectionHeaderView;
  if (!view) {
    view = new MyCarsSectionHeaderView(QRect(0, 0, 320, kHeaderHeight));
    view->sectionTitleLabel()->setText(
        localized(section == CarSection ? "My Cars (Select to Start Scan)" : "Settings"));
  }
  return view;
}

qreal RootViewController::heightForHeader(TableView&, int) { return kHeaderHeight; }

QWidget* RootViewController::viewForFooter(TableView&, int section) {
  if (section != CarSection || _carList.empty()) return nullptr;
  return _syncCarsButtonView;
}

qreal RootViewController::heightForFooter(TableView&, int section) {
  return section == CarSection ? kSyncFooterHeight : 0;
}

bool RootViewController::willSelectRow(TableView&, IndexPath path) {
  if (path.section == SettingsSection) return !isEditing();
  if (loadingCars()) return false;
  if (isEditing()) return isAddCarRow(path) || (_carList.empty() && path.row == 0);
  return isCarRow(path);
}

void RootViewController::didSelectRow(TableView& table, IndexPath path) {
  table.deselectRow(path, false);
  if (path.section == SettingsSection) {
    if (isEditing()) return;
    switch (path.row) {
      case ConfigureScannerRow: pushScanToolSettingsView(); break;
      case AccountRow: pushUserCredentialsView(false, false); break;
      case AboutRow: pushAboutView(); break;
      default: refreshCarList(); break;
    }
    return;
  }
  if (loadingCars()) return;
  if (isEditing()) {
    if (isAddCarRow(path) || _carList.empty()) pushAddCarView();
    return;
  }
  if (isCarRow(path)) pushDashboardView(_carList[static_cast<std::size_t>(path.row)]);
}

EditingStyle RootViewController::editingStyleForRow(TableView& table, IndexPath path) {
  if (!table.isEditing() || path.section != CarSection || loadingCars()) return EditingStyle::None;
  if (isCarRow(path)) return EditingStyle::Delete;
  return EditingStyle::Insert;
}

bool RootViewController::canDeleteRowFromMenu(TableView&, IndexPath path) { return isCarRow(path); }

bool RootViewController::shouldIndentWhileEditing(TableView&, IndexPath path) { return path.section == CarSection; }

void RootViewController::commitEditing(TableView&, EditingStyle style, IndexPath path) {
  if (style == EditingStyle::Insert) {
    pushAddCarView();
  } else if (style == EditingStyle::Delete && isCarRow(path)) {
    _carToDelete = _carList[static_cast<std::size_t>(path.row)];
    askForDeleteConfirmation();
  }
}

void RootViewController::setEditing(bool editing, bool animated) {
  if (editing == isEditing()) return;
  TableScreen::setEditing(editing, animated);
  if (!loadingCars()) {
    int cars = static_cast<int>(_carList.size());
    auto slide = editing ? RowAnimation::Left : RowAnimation::Right;
    auto* table = tableView();
    table->beginUpdates();
    if (editing) {
      if (cars == 0) table->deleteRows({{CarSection, 0}}, slide);
      table->insertRows({{CarSection, cars}}, slide);
    } else {
      if (cars == 0) table->insertRows({{CarSection, 0}}, slide);
      table->deleteRows({{CarSection, cars}}, slide);
    }
    table->endUpdates();
  }
  tableView()->reloadData();
}

// ---- adding and deleting cars

void RootViewController::didAddCar(const CarObjectPtr& car) {
  if (!car) return;
  auto& archive = CarObjectCacheManager::defaultCacheManager();
  archive.addCar(car);
  // Written at once: a new car must not depend on a clean shutdown.
  archive.persistArchive();
  _carList.push_back(car);
  _syncCarsButton->setEnabled(true);
  tableView()->reloadData();
}

void RootViewController::askForDeleteConfirmation() {
  showAlert(this, AlertSpec{localized("Delete Car?"),
                            localized("Deleting this car will also erase any data you have saved locally, do you "
                                      "wish to delete?"),
                            localized("Cancel"),
                            {},
                            localized("Delete"),
                            [this](int index) {
                              if (index == 1) deleteCarAwaitingConfirmation();
                            }});
}

void RootViewController::deleteCarAwaitingConfirmation() {
  if (!_carToDelete) return;
  auto found = std::find(_carList.begin(), _carList.end(), _carToDelete);
  auto refusal = CarObjectCacheManager::defaultCacheManager().removeCar(_carToDelete);
  _carToDelete.reset();
  if (refusal) {
    showErrorMessage(QString::fromStdString(*refusal));
    return;
  }
  if (found == _carList.end()) return;
  int row = static_cast<int>(found - _carList.begin());
  _carList.erase(found);
  tableView()->beginUpdates();
  tableView()->deleteRows({{CarSection, row}}, RowAnimation::Top);
  tableView()->endUpdates();
  tableView()->reloadData();
}

void RootViewController::showErrorMessage(const QString& message) { Alerts::showErrorMessage(message.toStdString()); }

// ---- what the server flow shows: the busy indicator, the rows' progress, the loading row

void RootViewController::showBusy(const QString& message) {
  if (!_activityHUD) _activityHUD = new ActivityIndicatorHUD(this);
  _activityHUD->messageLabel()->setText(message);
  _activityHUD->show();
}

void RootViewController::hideBusy() {
  if (_activityHUD) _activityHUD->hide();
}

void RootViewController::carsDidChange() { tableView()->reloadData(); }

void RootViewController::appendCars(const std::vector<CarObjectPtr>& cars) {
  _carList.insert(_carList.end(), cars.begin(), cars.end());
}

void RootViewController::downloadDidStart() {
  ensureLoadingCell()->loadingLabel()->setText(localized("Loading..."));
  _loadingCell->activityIndicator()->startAnimating();
  tableView()->reloadData();
}

void RootViewController::showNoCarsFound() {
  if (!_loadingCell) return;
  _loadingCell->loadingLabel()->setText(localized("No Cars Found"));
  _loadingCell->activityIndicator()->stopAnimating();
}

// The list as it now is: the user's cars and any that came with the download.
void RootViewController::downloadDidEnd() {
  _syncCarsButton->setEnabled(!_carList.empty());
  if (_carList.empty()) showNoCarsFound();
  tableView()->reloadData();
}
