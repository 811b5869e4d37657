#include "screens/carlist/RootViewController.h"

#include <QDateTime>
#include <functional>
#include <algorithm>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/DisplayIdleTimer.h"
#include "platform/qt/Translations.h"
#include "screens/about/AboutViewController.h"
#include "screens/account/FirstUseViewController.h"
#include "screens/account/UserCredentialsViewController.h"
#include "screens/carlist/CarCell.h"
#include "screens/carlist/DashboardLink.h"
#include "screens/carlist/DownloadedCars.h"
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
#include "storage/ScanToolResponseCacheManager.h"

namespace {

constexpr int kCarRowHeight = 75;
constexpr int kHeaderHeight = 40;
constexpr int kSyncFooterHeight = 50;
// A server's error text goes into an alert; a page of it helps nobody.
constexpr qsizetype kMaxServerErrorLength = 300;

bool isMissing(const std::optional<std::string>& value) { return !value || value->empty(); }

// A serial adapter is reached through its device, a Wi-Fi one through its address.
bool scanToolConfigured(const SettingsManager& settings) {
  if (settings.scanToolConnection() == kScanToolConnectionSerial) return !isMissing(settings.scanToolSerialDevice());
  return !isMissing(settings.scanToolIPAddress());
}

OptionalText jsonText(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return found->is_string() ? found->get<std::string>() : found->dump();
}

const char* kCouldNotSyncCars = "Could not synchronize cars, please try again later";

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

// Creator, uploader and transaction hold their delegate weakly; this forwards every
// call to the screen while it lives.
class RootViewController::ServerEvents : public QMBulkCarCreatorDelegate,
                                         public QMBulkResponseUploaderDelegate,
                                         public QMServerTransactionDelegate {
 public:
  explicit ServerEvents(RootViewController* screen) : _screen(screen) {}

  void creationDidStart(QMBulkCarCreator&) override { call(&RootViewController::creationDidStart); }
  void creationDidCancel(QMBulkCarCreator&) override { call(&RootViewController::creationDidCancel); }
  void creationDidFail(QMBulkCarCreator&) override { call(&RootViewController::creationDidFail); }
  void creationDidFinish(QMBulkCarCreator&) override { call(&RootViewController::creationDidFinish); }
  void carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) override {
    if (_screen) _screen->carCreatorDidFinishCars(cars);
  }
  void carCreatorDidFailForCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) override {
    if (_screen) _screen->carCreatorDidFailForCars(cars);
  }

  void responseUploadDidStart(QMBulkResponseUploader&) override { call(&RootViewController::responseUploadDidStart); }
  void responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                        std::uint32_t total) override {
    if (_screen) _screen->responseUploaderDidStartCarUpload(car, total);
  }
  void responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                 const std::filesystem::path& path) override {
    if (_screen) _screen->responseUploaderDidFinishCarUpload(car, path);
  }
  void responseUploaderDidFailCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                               const std::filesystem::path&) override {
    if (_screen) _screen->responseUploaderDidFailCarUpload(car);
  }
  void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr& car) override {
    if (_screen) _screen->responseUploaderDidFinishCar(car);
  }
  void responseUploadDidCancel(QMBulkResponseUploader&) override { call(&RootViewController::responseUploadDidCancel); }
  void responseUploadDidFail(QMBulkResponseUploader&) override { call(&RootViewController::responseUploadDidFail); }
  void responseUploadDidFinish(QMBulkResponseUploader&) override { call(&RootViewController::responseUploadDidFinish); }

  void transactionWillSendRequest(QMServerTransaction&, const HttpRequest&) override { LOG_INFO("Starting Request"); }
  void transactionDidFinishResponse(QMServerTransaction&, const std::shared_ptr<QMServerResponse>& response) override {
    if (_screen) _screen->transactionDidFinish(response);
  }
  void transactionDidFailWithError(QMServerTransaction&, const PlatformError& error) override {
    if (_screen) _screen->transactionDidFailWithError(error);
  }

 private:
  void call(void (RootViewController::*callback)()) {
    if (_screen) (_screen->*callback)();
  }
  QPointer<RootViewController> _screen;
};

RootViewController::RootViewController() : TableScreen(TableStyle::Plain), _events(std::make_shared<ServerEvents>(this)) {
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
}

// Nothing a worker or the download reports may reach a screen that is gone.
RootViewController::~RootViewController() {
  if (_transaction) _transaction->cancel();
  if (_creator) _creator->cancelCreation();
  if (_uploader) _uploader->cancelUpload();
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
  if (navigationController()) navigationController()->pushScreen(makeDashboardScreen(car), true);
}

void RootViewController::pushAddCarView() {
  auto* screen = new AddCarViewController;
  screen->setDelegate(this);
  if (navigationController()) navigationController()->pushScreen(screen, true);
}

void RootViewController::pushScanToolSettingsView() {
  if (navigationController()) navigationController()->pushScreen(new ScanToolSettingsController, true);
}

void RootViewController::pushAboutView() {
  if (navigationController()) navigationController()->pushScreen(new AboutViewController, true);
}

void RootViewController::pushUserCredentialsView(bool startWithCreateAccount, bool firstUse) {
  auto* screen = new UserCredentialsViewController;
  screen->setStartWithCreateAccount(startWithCreateAccount);
  screen->setFirstUse(firstUse);
  if (navigationController()) navigationController()->pushScreen(screen, true);
}

// ---- the table

bool RootViewController::isCarRow(IndexPath path) const {
  return path.section == CarSection && !_loadingCars && path.row < static_cast<int>(_carList.size());
}

bool RootViewController::isAddCarRow(IndexPath path) const {
  return path.section == CarSection && !_loadingCars && isEditing() && path.row == static_cast<int>(_carList.size());
}

int RootViewController::numberOfSections(TableView&) { return 2; }

int RootViewController::numberOfRows(TableView&, int section) {
  if (section == SettingsSection) return SettingsRowCount;
  if (_loadingCars) return 1;
  int cars = static_cast<int>(_carList.size());
  if (cars == 0) return 1;  // the directions or the add-car row
  return isEditing() ? cars + 1 : cars;
}

qreal RootViewController::heightForRow(TableView&, IndexPath path) {
  if (path.section == CarSection && (_loadingCars || isCarRow(path))) return kCarRowHeight;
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
  if (_loadingCars) return ensureLoadingCell();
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
  if (_loadingCars) return false;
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
  if (_loadingCars) return;
  if (isEditing()) {
    if (isAddCarRow(path) || _carList.empty()) pushAddCarView();
    return;
  }
  if (isCarRow(path)) pushDashboardView(_carList[static_cast<std::size_t>(path.row)]);
}

EditingStyle RootViewController::editingStyleForRow(TableView& table, IndexPath path) {
  if (!table.isEditing() || path.section != CarSection || _loadingCars) return EditingStyle::None;
  if (isCarRow(path)) return EditingStyle::Delete;
  return EditingStyle::Insert;
}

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
  if (!_loadingCars) {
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

// ---- alerts and the busy indicator

void RootViewController::showInfoMessage(const QString& message) { Alerts::showInfoMessage(message.toStdString()); }
void RootViewController::showErrorMessage(const QString& message) { Alerts::showErrorMessage(message.toStdString()); }
void RootViewController::showNSErrorAlert(const PlatformError& error) { Alerts::showNSErrorAlert(error); }

void RootViewController::showActivityHUD(const QString& message) {
  if (!_activityHUD) _activityHUD = new ActivityIndicatorHUD(this);
  _activityHUD->messageLabel()->setText(message);
  _activityHUD->show();
}

void RootViewController::hideActivityHUD() {
  if (_activityHUD) _activityHUD->hide();
}

// ---- the manual synchronisation

void RootViewController::syncCars() {
  auto& settings = SettingsManager::defaultManager();
  if (!hasAccount()) {
    showErrorMessage(localized("You must configure a Quenmarsh account in order to upload your saved data."));
    pushUserCredentialsView(false, false);
    return;
  }
  // One run at a time: a second uploader would post the files the first is sending.
  if (_creator || _uploader) return;
  std::vector<CarObjectPtr> newCars;
  for (const auto& car : _carList) {
    if (!car->existsOnServer()) {
      car->setSyncInProgress(true);
      newCars.push_back(car);
    }
  }
  if (newCars.empty()) {
    syncCarData();
    return;
  }
  try {
    _creator = QMBulkCarCreator::initWithCarsUsernamePasswordServer(newCars, settings.username(), settings.password(),
                                                                    settings.serverURL());
    _creator->setDelegate(std::static_pointer_cast<QMBulkCarCreatorDelegate>(_events));
    showActivityHUD(localized("Creating Cars"));
    _creator->startCreation();
  } catch (const std::exception& error) {
    _creator.reset();
    hideActivityHUD();
    LOG_EXCEPTION(error);
    showErrorMessage(localized(kCouldNotSyncCars));
  }
  tableView()->reloadData();
}

void RootViewController::syncCarData() {
  std::vector<CarObjectPtr> known;
  for (const auto& car : _carList) {
    if (car->existsOnServer()) known.push_back(car);
  }
  if (known.empty()) return;
  auto& settings = SettingsManager::defaultManager();
  try {
    _uploader = QMBulkResponseUploader::initWithCarsUsernamePasswordServer(known, settings.username(),
                                                                          settings.password(), settings.serverURL());
    _uploader->setDelegate(std::static_pointer_cast<QMBulkResponseUploaderDelegate>(_events));
    showActivityHUD(localized("Starting Upload"));
    _uploader->startUpload();
  } catch (const std::exception& error) {
    _uploader.reset();
    hideActivityHUD();
    LOG_EXCEPTION(error);
    showErrorMessage(localized("Could not synchronize car data, please try again later"));
  }
}

void RootViewController::creationDidStart() {
  LOG_ENTRY();
  DisplayIdleTimer::setDisabled(true);
}

void RootViewController::carCreatorDidFinishCars(const std::vector<CarObjectPtr>& cars) {
  LOG_ENTRY();
  for (const auto& car : cars) car->setExistsOnServer(true);
  syncCarData();
}

// The cars stay off the server for the next sync; their spinners stop, since
// nothing runs for them any more.
void RootViewController::carCreatorDidFailForCars(const std::vector<CarObjectPtr>& cars) {
  LOG_ENTRY();
  for (const auto& car : cars) car->setSyncInProgress(false);
  hideActivityHUD();
  showErrorMessage(localized(kCouldNotSyncCars));
}

void RootViewController::creationDidFinish() {
  LOG_ENTRY();
  _creator.reset();
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  hideActivityHUD();
  tableView()->reloadData();
  DisplayIdleTimer::setDisabled(false);
}

void RootViewController::creationDidCancel() {
  LOG_ENTRY();
  _creator.reset();
  DisplayIdleTimer::setDisabled(false);
}

void RootViewController::creationDidFail() {
  LOG_ENTRY();
  if (_creator) {
    for (const auto& car : _creator->cars()) car->setSyncInProgress(false);
  }
  _creator.reset();
  hideActivityHUD();
  showErrorMessage(localized(kCouldNotSyncCars));
  tableView()->reloadData();
  DisplayIdleTimer::setDisabled(false);
}

void RootViewController::responseUploadDidStart() {
  LOG_ENTRY();
  DisplayIdleTimer::setDisabled(true);
}

void RootViewController::responseUploaderDidStartCarUpload(const CarObjectPtr& car, std::uint32_t totalResponses) {
  LOG_ENTRY();
  car->setNumResponses(totalResponses);
  car->setCurrentResponse(0);
  car->setSyncInProgress(true);
  tableView()->reloadData();
}

void RootViewController::responseUploaderDidFinishCarUpload(const CarObjectPtr& car,
                                                            const std::filesystem::path& path) {
  LOG_ENTRY();
  showActivityHUD(localized("Uploading") + " " + QString::fromStdString(car->name().value_or("")));
  car->setCurrentResponse(car->currentResponse() + 1);
  try {
    std::error_code ignored;  // a file that cannot be deleted is simply sent again next time
    std::filesystem::remove(path, ignored);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
  tableView()->reloadData();
}

void RootViewController::responseUploaderDidFailCarUpload(const CarObjectPtr& car) {
  LOG_ENTRY();
  showActivityHUD(localized("Uploading") + " " + QString::fromStdString(car->name().value_or("")));
}

void RootViewController::responseUploaderDidFinishCar(const CarObjectPtr& car) {
  LOG_ENTRY();
  car->setSynchronized(!ScanToolResponseCacheManager::unSynchronizedFilesForCarID(car->carID()));
  car->setLastUpload(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
  car->setSyncInProgress(false);
  tableView()->reloadData();
}

void RootViewController::responseUploadDidFinish() {
  LOG_ENTRY();
  _uploader.reset();
  hideActivityHUD();
  DisplayIdleTimer::setDisabled(false);
  bool allSynchronized = std::all_of(_carList.begin(), _carList.end(), [](const auto& car) { return car->isSynchronized(); });
  if (!allSynchronized) {
    showErrorMessage(localized(
        "Some of your data was not synchronized.  If you are connected to the Wireless Scanner, the iPhone will be "
        "unable to upload.  Please disconnect from the Wireless Scanner before attempting to synchronize."));
  }
}

void RootViewController::responseUploadDidCancel() {
  LOG_ENTRY();
  _uploader.reset();
  DisplayIdleTimer::setDisabled(false);
}

void RootViewController::responseUploadDidFail() {
  LOG_ENTRY();
  _uploader.reset();
  hideActivityHUD();
  showErrorMessage(localized(kCouldNotSyncCars));
  DisplayIdleTimer::setDisabled(false);
}

// ---- the car list download

bool RootViewController::hasAccount() const {
  auto& settings = SettingsManager::defaultManager();
  return !isMissing(settings.username()) && !isMissing(settings.password()) && !isMissing(settings.serverURL());
}

// The user's cars stay in the list (and in the archive) while the download runs; the
// loading row only stands in for them.
void RootViewController::refreshCarList() {
  if (!hasAccount()) {
    showErrorMessage(localized("You must configure a Quenmarsh account in order to download your cars."));
    pushUserCredentialsView(false, false);
    return;
  }
  _loadingCars = true;
  ensureLoadingCell()->loadingLabel()->setText(localized("Loading..."));
  _loadingCell->activityIndicator()->startAnimating();
  tableView()->reloadData();
  try {
    auto& settings = SettingsManager::defaultManager();
    auto request = std::make_unique<QMServerRequest>(settings.username(), settings.password());
    request->setRequestGetCarList();
    if (_transaction) _transaction->cancel();
    _transaction = QMServerTransaction::initWithRequestDelegate(
        std::move(request), std::static_pointer_cast<QMServerTransactionDelegate>(_events));
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    showErrorMessage(localized("Cannot communicate with Quenmarsh server, please try again later"));
    endCarListDownload();
  }
}

void RootViewController::transactionDidFinish(const std::shared_ptr<QMServerResponse>& response) {
  _currentResponse = response;
  const nlohmann::json* object =
      response && response->jsonObject() && response->jsonObject()->is_object() ? &*response->jsonObject() : nullptr;
  std::optional<DownloadedCars> downloaded = object ? carsMissingFrom(_carList, *object) : std::nullopt;
  if (object && object->contains("error")) {
    QString text = QString::fromStdString(jsonText(*object, "error").value_or(""));
    showErrorMessage(text.left(kMaxServerErrorLength));
  } else if (response && response->isError()) {
    LOG_ERROR("The server refused the car list with status %d", response->statusCode());
    showErrorMessage(localized("Could not download your cars: the server refused the request (status %1). Please try "
                               "again later.")
                         .arg(response->statusCode()));
  } else if (!downloaded || downloaded->listed == 0) {
    showErrorMessage(localized("Error while retrieving cars for your account"));
  } else {
    addDownloadedCars(downloaded->added);
  }
  endCarListDownload();
}

// Each gets its folder and its place in the archive, written at once as a car the user
// enters is: it records and syncs like any other.
void RootViewController::addDownloadedCars(const std::vector<CarObjectPtr>& cars) {
  auto& archive = CarObjectCacheManager::defaultCacheManager();
  for (const auto& car : cars) {
    archive.addCar(car);
    _carList.push_back(car);
  }
  if (!cars.empty()) archive.persistArchive();
  LOG_INFO("Downloaded car list: %zu new car(s)", cars.size());
}

void RootViewController::transactionDidFailWithError(const PlatformError& error) {
  LOG_NSERROR(error.code, error.domain, error.localizedDescription);
  showErrorMessage(localized("Could not download your cars: the server cannot be reached. Please check this "
                             "computer's network connection and try again."));
  endCarListDownload();
}

void RootViewController::showNoCarsFound() {
  if (!_loadingCell) return;
  _loadingCell->loadingLabel()->setText(localized("No Cars Found"));
  _loadingCell->activityIndicator()->stopAnimating();
}

// The list as it now is: the user's cars and any that came with the download.
void RootViewController::endCarListDownload() {
  _loadingCars = false;
  _transaction.reset();
  _syncCarsButton->setEnabled(!_carList.empty());
  if (_carList.empty()) showNoCarsFound();
  tableView()->reloadData();
}
