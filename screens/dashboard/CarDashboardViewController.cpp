#include "screens/dashboard/CarDashboardViewController.h"

#include <algorithm>
#include <exception>

#include <QPainter>

#include "app/ScanToolSettings.h"
#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "platform/qt/DisplayIdleTimer.h"
#include "platform/qt/Translations.h"
#include "scantool/WifiScanTool.h"
#include "scantool/NegativeResponse.h"
#include "screens/dashboard/SensorDisplayCell.h"
#include "screens/gauge/RealTimeGaugeViewController.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Spinner.h"
#include "screens/troublecodes/TroubleCodeViewController.h"
#include "screens/vehicle/InspectionReadinessViewController.h"
#include "screens/vehicle/MonitorTestsViewController.h"
#include "screens/vehicle/VehicleInformationViewController.h"
#include "screens/widgets/GlobalAppToolbar.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/live/NightMode.h"
#include "screens/live/NightPalette.h"
#include "screens/live/ScanFailureAlert.h"
#include "screens/live/ScannerDisconnectedAlert.h"
#include "sensors/Sensor.h"
#include "sensors/TroubleCodeReplies.h"
#include "storage/CarObject.h"
#include "storage/RecordedReplies.h"
#include "storage/ScanToolResponseCacheManager.h"

namespace {

std::shared_ptr<ScanTool> makeELM327() { return ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327); }

// What every unit's status (PID 0x01) counts together, for the row until the codes are read.
unsigned troubleCodeCountOfUnits(const ScanToolResponseList& responses) {
  unsigned count = 0;
  for (const ScanToolResponsePtr& response : responses) {
    if (!response || response->mode() != kScanToolModeRequestCurrentPowertrainDiagnosticData || response->pid() != 0x01) {
      continue;
    }
    std::unique_ptr<Sensor> status = Sensor::sensorForPID(0x01);
    status->setCurrentResponse(response);
    count += status->troubleCodeCount();
  }
  return count;
}

}  // namespace

CarDashboardViewController::CarDashboardViewController(std::shared_ptr<CarObject> car, QWidget* parent)
    : TableScreen(TableStyle::Plain, parent),
      _car(std::move(car)),
      _scanToolMaker(makeELM327),
      _delegateHandle(std::make_shared<ScanLinkWatch>(this, [this](ScanTool& tool) { scanToolDidDisconnect(tool); })) {
  // The header stays above the rows while they scroll; a wide screen shows the rows side by side.
  headerView();
  tableView()->setColumnWidth(SensorDisplayCell::kWidth);
  connect(&NightMode::instance(), &NightMode::changed, this, [this] {
    update();
    tableView()->reloadData();
  });
  connect(tableView(), &TableView::visibleRowsChanged, this, [this] { pollPidsOnScreenFirst(); });
}

CarDashboardViewController::~CarDashboardViewController() {
  tableView()->setSource(nullptr);  // the table outlives this part of the screen
  observeTroubleCodesCleared(false);
  if (_scanTool) {
    _scanTool->setDelegate(nullptr);
    _scanTool->cancelScan();
  }
}

DashboardHeaderView* CarDashboardViewController::headerView() {
  if (!_dashboardHeaderView) {
    _dashboardHeaderView = new DashboardHeaderView(this);
    _dashboardHeaderView->setParentDelegate(this);
  }
  return _dashboardHeaderView;
}

LoadingCell* CarDashboardViewController::loadingCell() {
  if (!_loadingCell) {
    _loadingCell = new LoadingCell;
    _loadingCell->loadingLabel()->setText(localized("Initializing Scanner"));
  }
  return _loadingCell;
}

void CarDashboardViewController::setInitializing(bool initializing) { _initializingScanTool = initializing; }

void CarDashboardViewController::clearRows() { _rows.clear(); }

// Screen lifecycle ---------------------------------------------------------------------------

void CarDashboardViewController::viewWillAppear(bool) {
  setTitle(_car && _car->name() ? QString::fromStdString(*_car->name()) : localized("Quick Scan"));
  if (!_scanTool) {
    _scanTool = _scanToolMaker();
    _scanTool->setUseLocation(SettingsManager::defaultManager().useLocation());
    _scanTool->setDelegate(_delegateHandle);
    setInitializing(true);
    headerView()->setConnected(false);
  }
  observeTroubleCodesCleared(true);
  if (QWidget* toolbar = GlobalAppToolbar::sharedToolbar()) toolbar->setParent(nullptr);
  DisplayIdleTimer::setDisabled(true);
}

void CarDashboardViewController::startScanning() {
  setInitializing(true);
  headerView()->setConnected(false);
  loadingCell()->loadingLabel()->setText(localized("Initializing Scanner"));
  loadingCell()->activityIndicator()->startAnimating();
  _adapterConnected = false;
  _scanFailureReported = false;
  // The adapter as the scanner settings say now: its address, or its serial line.
  _connection = scanToolConnectionFromSettings();
  if (auto* wifi = dynamic_cast<WifiScanTool*>(_scanTool.get())) connectScanTool(*wifi, _connection);
  _scanTool->setFastPolling(SettingsManager::defaultManager().fastPolling());
  _scanTool->startScan();
}

void CarDashboardViewController::retryScan() {
  if (!_scanTool) return;
  _scanTool->cancelScan();
  startScanning();
  tableView()->reloadData();
}

// Once per attempt, whichever event tells first.
void CarDashboardViewController::reportScanFailure(const QString& message) {
  if (_scanFailureReported) return;
  _scanFailureReported = true;
  QPointer<CarDashboardViewController> self(this);
  showScanFailureAlert(this, message, [self] {
    if (self) self->retryScan();
  });
}

void CarDashboardViewController::viewDidAppear(bool) {
  _scanTool->setDelegate(_delegateHandle);
  if (!_scanTool->scanning()) {
    startScanning();
  } else if (borrowedByAnotherScreen()) {
    _delegateHandle->arm(*_scanTool);
    _scanTool->setSensorScanTargets(withCustomScanTargets(
        pidsShownOnDashboard(_scanTool->supportedSensors(), SettingsManager::defaultManager().showAllParameters()),
        _customSensors.size()));
  } else {
    setInitializing(true);
    clearRows();
    _scanTool->initScanTool();
  }
  _viewingTroubleCodes = false;
  _viewingGauge = false;
  _viewingReadings = false;
  tableView()->reloadData();
}

void CarDashboardViewController::viewWillDisappear(bool) {
  if (!borrowedByAnotherScreen()) {
    if (_scanTool->isWifiScanTool()) _scanTool->cancelScan();
    _scanTool->setSensorScanTargets(std::nullopt);
    _scanTool->setDelegate(nullptr);
    clearRows();
    tableView()->reloadData();
    observeTroubleCodesCleared(false);
    ScanToolResponseCacheManager::defaultCacheManager().persistArchive();
  }
  DisplayIdleTimer::setDisabled(false);
}

void CarDashboardViewController::observeTroubleCodesCleared(bool observe) {
  NotificationCenter& center = NotificationCenter::defaultCenter();
  if (_troubleCodesClearedObserver != 0) {
    center.removeObserver(_troubleCodesClearedObserver);
    _troubleCodesClearedObserver = 0;
  }
  if (!observe) return;
  QPointer<CarDashboardViewController> self(this);
  _troubleCodesClearedObserver = center.addObserver(kTroubleCodesClearedNotification, [self](const Notification&) {
    if (self) self->troubleCodesCleared();
  });
}

// Navigation --------------------------------------------------------------------------------

void CarDashboardViewController::showTroubleCodeDisplay() {
  auto* screen = new TroubleCodeViewController;
  screen->setScanTool(_scanTool);
  screen->setTroubleCodeList(_lamp.currentTroubleCodes());
  screen->setPendingTroubleCodeList(_lamp.pendingTroubleCodes());
  _viewingTroubleCodes = true;
  navigationController()->pushScreen(screen, true);
}

void CarDashboardViewController::showVehicleInformation() {
  auto* screen = new VehicleInformationViewController;
  screen->setScanTool(_scanTool);
  _viewingReadings = true;
  navigationController()->pushScreen(screen, true);
}

void CarDashboardViewController::showInspectionReadiness() {
  auto* screen = new InspectionReadinessViewController;
  screen->setScanTool(_scanTool);
  _viewingReadings = true;
  navigationController()->pushScreen(screen, true);
}

void CarDashboardViewController::showMonitorTests() {
  auto* screen = new MonitorTestsViewController;
  screen->setScanTool(_scanTool);
  _viewingReadings = true;
  navigationController()->pushScreen(screen, true);
}

void CarDashboardViewController::pushRealTimeGaugeViewForSensor(const std::shared_ptr<Sensor>& sensor,
                                                                bool useMeasurement2) {
  auto* screen = new RealTimeGaugeViewController;
  OptionalText shortName = useMeasurement2 ? sensor->shortDescriptionStringForMeasurement2()
                                           : sensor->shortDescriptionStringForMeasurement1();
  screen->setTitle(QString::fromStdString(shortName.value_or("")));
  screen->setSensor(sensor);
  screen->setScanTool(_scanTool);
  screen->setCar(_car);
  screen->setUseMeasurement2(useMeasurement2);
  _viewingGauge = true;
  navigationController()->pushScreen(screen, true);
}

// Table -------------------------------------------------------------------------------------

// The readings need an initialised scan: their section comes with the parameters.
int CarDashboardViewController::numberOfSections(TableView&) { return _initializingScanTool ? 1 : 2; }

int CarDashboardViewController::numberOfRows(TableView&, int section) {
  if (section == kReadingsSection) return kReadingsRowCount;
  return _initializingScanTool ? 1 : static_cast<int>(_rows.keys.size());
}

qreal CarDashboardViewController::heightForRow(TableView&, IndexPath path) {
  if (path.section == kReadingsSection) return 44;
  if (_initializingScanTool) return LoadingCell::kHeight;
  const SensorTableViewDescriptor* row = _rows.rowAt(static_cast<std::size_t>(path.row));
  return row ? rowHeightFor(rowKindFor(*row)) : 0;
}

void CarDashboardViewController::paintEvent(QPaintEvent*) {
  const QColor background = livePalette(NightMode::instance().isNight()).screenBackground;
  if (background.alpha() > 0) QPainter(this).fillRect(rect(), background);
}

void CarDashboardViewController::resizeEvent(QResizeEvent*) {
  headerView()->setGeometry(0, 0, width(), DashboardHeaderView::kHeight);
  tableView()->setGeometry(0, DashboardHeaderView::kHeight, width(), std::max(0, height() - DashboardHeaderView::kHeight));
}

TableCell* CarDashboardViewController::readingsCell(int row) {
  struct ReadingsRowText {
    const char* key;
    const char* title;
  };
  static constexpr ReadingsRowText kRows[kReadingsRowCount] = {
      {"Vehicle", "Vehicle"}, {"InspectionReadiness", "Inspection Readiness"}, {"MonitorTests", "Monitor Tests"}};
  const ReadingsRowText& text = kRows[row];
  QPointer<TableCell>& kept = _cells[text.key];
  if (!kept) {
    kept = new TableCell(CellStyle::Default, QStringLiteral("ReadingsCell"));
    kept->textLabel()->setText(localized(text.title));
    kept->setAccessory(Accessory::DisclosureIndicator);
    kept->setSelectionStyle(SelectionStyle::Gray);
  }
  paintInLiveColours(kept);
  return kept;
}

TableCell* CarDashboardViewController::cellForRow(TableView&, IndexPath path) {
  if (path.section == kReadingsSection) return readingsCell(path.row);
  if (_initializingScanTool) return loadingCell();
  const std::string& key = _rows.keys.at(static_cast<std::size_t>(path.row));
  const SensorTableViewDescriptor& row = *_rows.find(key);
  if (rowKindFor(row) != DashboardRowKind::SensorGraph) return overviewCell(key, row);

  QPointer<TableCell>& kept = _cells[key];
  auto* cell = qobject_cast<SensorDisplayCell*>(kept.data());
  if (cell == nullptr) {
    cell = new SensorDisplayCell(row.sensor);
    kept = cell;
  }
  cell->setSensor(row.sensor);
  cell->setUnavailable(row.sensor && _unavailablePIDs.count(row.sensor->pid()) > 0);
  cell->setAccessory(isCustomParameterRow(row) ? Accessory::None : Accessory::DisclosureIndicator);
  cell->setUseMeasurement2(row.isMeasurement2());
  cell->setUseMetric(SettingsManager::defaultManager().useMetric());
  cell->setNight(NightMode::instance().isNight());
  return cell;
}

void CarDashboardViewController::paintInLiveColours(TableCell* cell) {
  const LivePalette& palette = livePalette(NightMode::instance().isNight());
  cell->setBackgroundColor(palette.rowBackground);
  cell->setSeparatorColor(palette.separator);
  cell->textLabel()->setTextColor(palette.text);
}

// The plain two-line rows: decoded texts, the bitmaps and the lamp status.
TableCell* CarDashboardViewController::overviewCell(const std::string& key, const SensorTableViewDescriptor& row) {
  QPointer<TableCell>& kept = _cells[key];
  if (!kept || qobject_cast<SensorDisplayCell*>(kept.data()) != nullptr) {
    kept = new TableCell(CellStyle::Subtitle, QStringLiteral("PIDOverviewCell"));
  }
  TableCell* cell = kept;
  paintInLiveColours(cell);
  if (!row.sensor) {
    cell->textLabel()->clear();
    cell->detailTextLabel()->clear();
    return cell;
  }
  const Sensor& sensor = *row.sensor;
  QString value;
  if (rowKindFor(row) == DashboardRowKind::AlphaValue) {
    cell->setSelectionStyle(SelectionStyle::None);
    SensorValue decoded = sensor.valueForMeasurement1(false);
    if (const auto* text = std::get_if<std::string>(&decoded)) value = QString::fromStdString(*text);
  } else {
    cell->setSelectionStyle(sensor.pid() == 0x01 ? SelectionStyle::Gray : SelectionStyle::None);
    value = localized("Supported");
    if (sensor.pid() == 0x01 && sensor.currentResponse()) {
      value = localizedCount("%n Trouble Codes Found", static_cast<int>(troubleCodeCount()));
    }
  }
  cell->textLabel()->setText(value);
  OptionalText name = row.isMeasurement2() ? sensor.descriptionStringForMeasurement2()
                                           : OptionalText(sensor.descriptionStringForMeasurement1());
  cell->detailTextLabel()->setText(QString::fromStdString(name.value_or("")));
  return cell;
}

// The codes as read from every unit; before they are read, what the units' status counts.
unsigned CarDashboardViewController::troubleCodeCount() const {
  if (const auto& codes = _lamp.currentTroubleCodes()) return static_cast<unsigned>(codes->size());
  return _unitsTroubleCodeCount;
}

bool CarDashboardViewController::willSelectRow(TableView&, IndexPath path) {
  if (path.section == kReadingsSection) return true;
  if (_initializingScanTool) return false;
  const SensorTableViewDescriptor* row = _rows.rowAt(static_cast<std::size_t>(path.row));
  // A row without sensor has nothing to open; a bitmap has no gauge. The lamp status row
  // opens the codes it counts.
  if (row == nullptr || !row->sensor || row->sensor->isAlphaValue() || isCustomParameterRow(*row)) return false;
  return rowKindFor(*row) != DashboardRowKind::Supported || row->sensor->pid() == 0x01;
}

void CarDashboardViewController::didSelectRow(TableView& table, IndexPath path) {
  table.deselectRow(path, true);
  if (path.section == kReadingsSection) {
    if (path.row == kVehicleRow) showVehicleInformation();
    else if (path.row == kInspectionReadinessRow) showInspectionReadiness();
    else showMonitorTests();
    return;
  }
  const SensorTableViewDescriptor* row = _rows.rowAt(static_cast<std::size_t>(path.row));
  if (row == nullptr || !row->sensor) return;
  if (rowKindFor(*row) == DashboardRowKind::Supported) showTroubleCodeDisplay();
  else pushRealTimeGaugeViewForSensor(row->sensor, row->isMeasurement2());
}

std::vector<int> CarDashboardViewController::pidsOnScreen() const {
  std::vector<int> pids{0x01, 0x0D, 0x10};  // the header's lamp, and the fuel economy's speed and air flow
  for (const IndexPath& path : tableView()->indexPathsForVisibleRows()) {
    const SensorTableViewDescriptor* row = path.section == 0 ? _rows.rowAt(static_cast<std::size_t>(path.row)) : nullptr;
    if (row && row->sensor) pids.push_back(static_cast<int>(row->sensor->pid()));
  }
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

// Only while the dashboard's own rows are polled; the setting is read as the scan starts.
void CarDashboardViewController::pollPidsOnScreenFirst() {
  if (_scanTool && _scanTool->pacing().fast && !_initializingScanTool && !borrowedByAnotherScreen()) {
    _scanTool->setPriorityScanTargets(pidsOnScreen());
  }
}

void CarDashboardViewController::redrawRows(const std::vector<std::string>& keys) {
  QList<IndexPath> paths;
  for (const std::string& key : keys) {
    if (const SensorTableViewDescriptor* row = _rows.find(key)) paths.append({0, static_cast<int>(row->tableViewRow)});
  }
  if (!paths.isEmpty() && !_initializingScanTool) tableView()->reloadRows(paths, RowAnimation::None);
}

// Scan tool events ---------------------------------------------------------------------------

void CarDashboardViewController::scanDidStart(ScanTool& tool) {
  LoggingScanToolDelegate::scanDidStart(tool);
  headerView()->setConnected(false);
}

void CarDashboardViewController::scanDidCancel(ScanTool& tool) {
  LoggingScanToolDelegate::scanDidCancel(tool);
  if (_initializingScanTool) scanToolDidFailToInitialize(tool);
}

void CarDashboardViewController::scanToolWillSleep(ScanTool&) {
  LOG_INFO("SCANTOOL SLEEP");
  _sleepMessageReceived = true;
  if (NavigationController* navigation = navigationController()) navigation->popScreen(true);
}

// The adapter is reached; the car has not answered yet.
void CarDashboardViewController::scanToolDidConnect(ScanTool& tool) {
  LoggingScanToolDelegate::scanToolDidConnect(tool);
  _adapterConnected = true;
  headerView()->setConnected(true);
  loadingCell()->loadingLabel()->setText(localized("Waiting for Car"));
}

void CarDashboardViewController::scanToolDidDisconnect(ScanTool&) {
  LOG_INFO("SCANTOOL DISCONNECTED");
  if (_sleepMessageReceived) return;
  showScannerDisconnectedAlert();
  if (NavigationController* navigation = navigationController()) navigation->popToRootScreen(true);
}

void CarDashboardViewController::scanToolDidInitialize(ScanTool& tool) {
  LoggingScanToolDelegate::scanToolDidInitialize(tool);
  std::vector<int> supported = tool.supportedSensors();
  LOG_DEBUG("scanTool.scanToolState: %08X", static_cast<unsigned>(tool.scanToolState()));
  LOG_DEBUG("scanTool.supportedSensors count: %d", static_cast<int>(supported.size()));
  _sleepMessageReceived = false;
  std::vector<int> shown = pidsShownOnDashboard(supported, SettingsManager::defaultManager().showAllParameters());
  loadCustomParameters(tool);
  _rows = DashboardRows::forSupportedPIDs(shown, &_customSensors);
  tool.setSensorScanTargets(withCustomScanTargets(shown, _customSensors.size()));
  setInitializing(false);
  tableView()->reloadData();
}

void CarDashboardViewController::loadCustomParameters(ScanTool& tool) {
  std::vector<CustomParameter> parameters;
  if (auto folder = paths::configFolder()) {
    auto file = customParametersFile(*folder);
    auto loaded = ::loadCustomParameters(file);
    for (const auto& refusal : loaded.refused) LOG_ERROR("%s: %s", file.c_str(), refusal.text().c_str());
    parameters = std::move(loaded.parameters);
  }
  if (!parameters.empty() && !tool.asksForCustomParameters()) {
    LOG_INFO("The custom parameters are not asked for: the %s driver cannot send them", tool.scanToolName().c_str());
    parameters.clear();
  }
  _customSensors = CustomParameterSensors(std::move(parameters));
  tool.setCustomRequests(customRequestsOf(_customSensors.decoder().parameters()));
}

void CarDashboardViewController::scanToolDidFailToInitialize(ScanTool& tool) {
  LoggingScanToolDelegate::scanToolDidFailToInitialize(tool);
  LOG_DEBUG("scanTool.scanToolState: %08X", static_cast<unsigned>(tool.scanToolState()));
  LOG_DEBUG("scanTool.supportedSensors count: %d", static_cast<int>(tool.supportedSensors().size()));
  loadingCell()->loadingLabel()->setText(localized("Initialization Failed"));
  loadingCell()->activityIndicator()->stopAnimating();
  clearRows();
  tableView()->reloadData();
  headerView()->showConnectionFailure();
  reportScanFailure(_adapterConnected ? noCarMessage() : noAdapterMessage(_connection));
}

void CarDashboardViewController::scanToolDidReceiveVoltage(ScanTool&, const std::string& voltage) {
  headerView()->setBatteryLabelText(QString::fromStdString(voltage));
}

// The platform's words go to the log only; the user is told what it means.
void CarDashboardViewController::scanToolDidReceiveError(ScanTool& tool, const std::optional<PlatformError>& error) {
  LoggingScanToolDelegate::scanToolDidReceiveError(tool, error);
  if (_initializingScanTool && !_adapterConnected) {
    loadingCell()->loadingLabel()->setText(localized("Initialization Failed"));
    loadingCell()->activityIndicator()->stopAnimating();
    reportScanFailure(noAdapterMessage(_connection));
  }
}

// "?": the adapter does not know the request. A parameter it cannot ask for has no value
// coming; its row says so instead of loading for ever.
void CarDashboardViewController::scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr& command,
                                                                const std::string& reply) {
  if (command && command->customParameter()) {
    // A maker's parameter the car does not answer ("NO DATA" too) has no value coming either.
    parameterUnavailable(static_cast<std::uint32_t>(scanToolCustomTarget(*command->customParameter())));
  } else if (reply == "?" && command && command->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData) {
    parameterUnavailable(command->pid());
  }
}

void CarDashboardViewController::parameterUnavailable(std::uint32_t pid) {
  if (!_unavailablePIDs.insert(pid).second) return;
  LOG_INFO("PID %02X is not available", pid);
  redrawRows({rowKeyForPID(pid, false), rowKeyForPID(pid, true)});
}

void CarDashboardViewController::scanToolDidReceiveResponse(ScanTool&,
                                                            const std::optional<ScanToolResponseList>& responses) {
  LOG_INFO("DID RECEIVE RESPONSE");
  if (!responses || responses->empty()) return;
  try {
    customRepliesReceived(*responses);
    // The car refused the parameter; the driver names the PID it asked for.
    for (const ScanToolResponsePtr& reply : *responses) {
      if (!reply) continue;
      auto refusal = negativeResponseOf(*reply);
      if (refusal && refusal->service == kScanToolModeRequestCurrentPowertrainDiagnosticData &&
          refusal->code != kNegativeResponseCodePending) {
        parameterUnavailable(reply->pid());
      }
    }
    // A unit's "still working" (7F .. 78) may come before its real reply.
    ScanToolResponsePtr response = firstReplyWithData(*responses);
    if (!response) return;
    LOG_DEBUG("Response mode: $%02x **pid: $%02x", response->mode(), response->pid());
    switch (response->mode()) {
      case kScanToolModeRequestCurrentPowertrainDiagnosticData:
        if (response->pid() == 0x01) _unitsTroubleCodeCount = troubleCodeCountOfUnits(*responses);
        sensorReplyReceived(response);
        break;
      case kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes:
        _lamp.storedCodesReceived(
            troubleCodesOfReplies(*responses, kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes));
        redrawRows({rowKeyForPID(0x01, false)});
        break;
      case kScanToolModeClearResetEmissionRelatedDiagnosticInfo:
        LOG_INFO("************* Trouble Codes Cleared ***************");
        break;
      case kScanToolModeRequestPendingDiagnosticTroubleCodes:
        LOG_INFO("RECV Pending Trouble Codes");
        _lamp.pendingCodesReceived(
            troubleCodesOfReplies(*responses, kScanToolModeRequestPendingDiagnosticTroubleCodes));
        showLampState();
        break;
      default:
        break;
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void CarDashboardViewController::scanToolDidReceiveEveryResponse(ScanTool&, const ScanToolResponseList& responses) {
  try {
    recordResponsesForCar(responses, _car);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

// The custom parameters' replies go to their rows; a refusal or a reply whose bytes the
// formula cannot use makes the row say it is not available.
void CarDashboardViewController::customRepliesReceived(const ScanToolResponseList& replies) {
  for (const ScanToolResponsePtr& reply : replies) {
    if (!reply) continue;
    std::optional<std::size_t> index;
    bool hasValue = false;
    if (auto refusal = negativeResponseOf(*reply)) {
      if (refusal->code != kNegativeResponseCodePending) index = _customSensors.decoder().parameterOf(refusal->service, reply->pid());
    } else if (auto taken = _customSensors.takeReply(*reply)) {
      index = taken->index;
      hasValue = taken->hasValue;
    }
    if (!index) continue;
    auto pid = static_cast<std::uint32_t>(scanToolCustomTarget(*index));
    if (!hasValue) {
      parameterUnavailable(pid);
      continue;
    }
    _unavailablePIDs.erase(pid);
    redrawRows({rowKeyForPID(pid, false)});
  }
}

void CarDashboardViewController::sensorReplyReceived(const ScanToolResponsePtr& response) {
  const SensorTableViewDescriptor* row = _rows.find(rowKeyForPID(response->pid(), false));
  if (row == nullptr || !row->sensor) return;
  std::vector<std::string> keys{rowKeyForPID(response->pid(), false)};
  _unavailablePIDs.erase(response->pid());
  try {
    Sensor& sensor = *row->sensor;
    sensor.setCurrentResponse(response);
    checkMILActive(sensor);
    if (sensor.pid() == 0x0D || sensor.pid() == 0x10) updateMPG(sensor);
    if (sensor.isMultiValue() && _rows.find(rowKeyForPID(response->pid(), true)) != nullptr) {
      keys.push_back(rowKeyForPID(response->pid(), true));
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
  redrawRows(keys);
}

// Lamp and fuel economy ----------------------------------------------------------------------

void CarDashboardViewController::checkMILActive(const Sensor& sensor) {
  if (_lamp.milStatusReceived(sensor)) _scanTool->getTroubleCodes();
  showLampState();
}

void CarDashboardViewController::showLampState() { headerView()->setCheckEngineActive(_lamp.active()); }

void CarDashboardViewController::troubleCodesCleared() {
  _unitsTroubleCodeCount = 0;
  _lamp.cleared();
  showLampState();
}

void CarDashboardViewController::updateMPG(const Sensor& sensor) {
  SensorValue value = sensor.valueForMeasurement1(true);
  const float* number = std::get_if<float>(&value);
  double metric = number != nullptr ? static_cast<double>(*number) : 0.0;
  std::optional<double> mean =
      sensor.pid() == 0x0D ? _fuelEconomy.updateSpeed(metric) : _fuelEconomy.updateAirFlow(metric);
  if (!mean) return;
  if (_car) _car->setAverageMPG(*mean);
  headerView()->setMpg(*mean);
}

void CarDashboardViewController::resetInstantMPG() {
  _fuelEconomy.reset();
  headerView()->setMpg(0);
  if (_car) _car->setAverageMPG(0);
}
