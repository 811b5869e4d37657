#include "screens/settings/ScanToolSettingsController.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <algorithm>

#include "app/SettingsManager.h"
#include "platform/LeadingInteger.h"
#include "platform/SerialStreams.h"
#include "platform/qt/Translations.h"
#include "screens/forms/FormRows.h"
#include "screens/forms/FieldAboveKeyboard.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/SegmentedControl.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/kit/ToggleSwitch.h"
#include "screens/live/NightMode.h"
#include "screens/settings/ChoiceListController.h"
#include "screens/settings/SwitchCellView.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "screens/widgets/ShortTextEntryCell.h"

namespace {
// The connection control sits above the form, as wide as its rows.
constexpr int kConnectionHeaderHeight = 44;
constexpr int kConnectionControlHeight = 34;
constexpr int kGroupedMargin = 10;
constexpr int kAdaptersHeaderHeight = 40;

// The baud rates as the chooser lists them: "auto" first, then from slow to fast.
std::vector<int> baudRateChoices() {
  std::vector<int> choices{kSerialBaudRateAuto};
  choices.insert(choices.end(), serialBaudRates().begin(), serialBaudRates().end());
  std::sort(choices.begin() + 1, choices.end());
  return choices;
}

QString baudRateTitle(int baudRate) { return QString::fromStdString(serialBaudRateText(baudRate)); }

// The night mode's choices as stored and as listed.
const std::vector<std::pair<const char*, const char*>>& nightModeChoices() {
  static const std::vector<std::pair<const char*, const char*>> choices{
      {kNightModeOff, "Off"}, {kNightModeOn, "On"}, {kNightModeFollowDesktop, "Follow Desktop"}};
  return choices;
}

// "FT232R USB UART, FTDI (ftdi_sio)": what the adapter says it is, for the row's subtitle;
// a line without USB details is named by its kind.
QString adapterDescription(const SerialDevice& device) {
  QStringList names;
  for (const std::string* part : {&device.product, &device.vendor}) {
    if (!part->empty()) names << QString::fromStdString(*part);
  }
  QString text = names.join(", ");
  if (!device.driver.empty()) text += QString(text.isEmpty() ? "%1" : " (%1)").arg(QString::fromStdString(device.driver));
  if (text.isEmpty()) {
    const bool bluetooth = device.path.find("rfcomm") != std::string::npos;
    text = localized(bluetooth ? "Bluetooth serial line" : "Serial port");
  }
  return text;
}
}  // namespace

ScanToolSettingsController::ScanToolSettingsController(SerialDeviceLister listDevices)
    : _tableView(new TableView(TableStyle::Grouped, this)),
      _connectionControl(new SegmentedControl({localized("Wi-Fi"), localized("USB/Bluetooth")})),
      _listDevices(std::move(listDevices)),
      _baudRate(SettingsManager::defaultManager().scanToolBaudRate()) {
  setTitle(localized("ScanTool Settings"));
  _tableView->setBackgroundColor(Qt::transparent);

  auto* header = new QWidget;
  header->setFixedHeight(kConnectionHeaderHeight);
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(kGroupedMargin, kConnectionHeaderHeight - kConnectionControlHeight, kGroupedMargin, 0);
  _connectionControl->setFixedHeight(kConnectionControlHeight);
  _connectionControl->setAccessibleName(localized("Connection"));
  layout->addWidget(_connectionControl);
  bool serial = SettingsManager::defaultManager().scanToolConnection() == kScanToolConnectionSerial;
  _connectionControl->setSelectedSegment(serial ? SerialConnection : WifiConnection);
  if (serial) _devices = _listDevices();
  connect(_connectionControl, &SegmentedControl::valueChanged, this, &ScanToolSettingsController::connectionChanged);
  _tableView->setTableHeaderView(header);
  _tableView->setSource(this);
  new FieldAboveKeyboard(_tableView);
}

void ScanToolSettingsController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  _tableView->setGeometry(rect());
}

bool ScanToolSettingsController::showsSerial() const {
  return _connectionControl->selectedSegment() == SerialConnection;
}

std::vector<ScanToolSettingsController::Row> ScanToolSettingsController::formRows() const {
  if (showsSerial()) {
    return {SerialDeviceRow, BaudRateRow, MetricRow, LoggingRow, FastPollingRow, FuelEconomyUnitRow, ShowAllParametersRow,
            NightModeRow, TouchModeRow};
  }
  return {IPAddressRow, PortRow, MetricRow, LoggingRow, FastPollingRow, FuelEconomyUnitRow, ShowAllParametersRow,
          NightModeRow, TouchModeRow};
}

void ScanToolSettingsController::connectionChanged() {
  // The adapters are looked for again each time: one may have been plugged in meanwhile.
  if (showsSerial()) _devices = _listDevices();
  _tableView->reloadData();
}

SwitchCellView* ScanToolSettingsController::makeSwitchRow(const char* identifier, const char* caption, bool on,
                                                          void (ScanToolSettingsController::*changed)(bool)) {
  auto* cell = new SwitchCellView(identifier);
  cell->textLabel()->setText(localized(caption));
  cell->switchControl()->setOn(on);
  cell->switchControl()->setAccessibleName(localized(caption));
  connect(cell->switchControl(), &ToggleSwitch::toggled, this, changed);
  return cell;
}

TableCell* ScanToolSettingsController::formCell(Row row) {
  auto& settings = SettingsManager::defaultManager();
  switch (row) {
    case IPAddressRow:
      if (!_ipAddressCell) {
        _ipAddressCell = makeFormRow("IPAddressCell", "IP Address", "IP Address");
        _ipAddressCell->textField()->setKeyboard(TextField::Keyboard::NumbersAndPunctuation);
        _ipAddressCell->textField()->setText(QString::fromStdString(settings.scanToolIPAddress().value_or("")));
      }
      return _ipAddressCell;
    case PortRow:
      if (!_portCell) {
        _portCell = makeFormRow("Port", "Port", "Port");
        _portCell->textField()->setKeyboard(TextField::Keyboard::NumberPad);
        _portCell->textField()->setText(QString::number(settings.scanToolPortNumber()));
        _doneKey = new NumberPadDoneKey(_portCell);
      }
      return _portCell;
    case SerialDeviceRow:
      if (!_serialDeviceCell) {
        _serialDeviceCell = makeFormRow("SerialDeviceCell", "Device", "/dev/ttyUSB0");
        _serialDeviceCell->textField()->setText(QString::fromStdString(settings.scanToolSerialDevice().value_or("")));
        // The tick in the adapter list follows what is typed.
        connect(_serialDeviceCell->textField(), &TextField::textChanged, this,
                &ScanToolSettingsController::refreshAdapterTicks);
      }
      return _serialDeviceCell;
    case BaudRateRow:
      if (!_baudRateCell) {
        _baudRateCell = new TableCell(CellStyle::Value1, "BaudRateCell");
        _baudRateCell->textLabel()->setText(localized("Baud Rate"));
        _baudRateCell->textLabel()->setFont(boldSystemFont(13));
        _baudRateCell->setAccessory(Accessory::DisclosureIndicator);
        showBaudRate();
      }
      return _baudRateCell;
    case MetricRow:
      if (!_metricSwitchCell) {
        _metricSwitchCell = makeSwitchRow("MetricSwitchCell", "Use Metric Units", settings.useMetric(),
                                          &ScanToolSettingsController::metricSwitchValueChanged);
      }
      return _metricSwitchCell;
    case FuelEconomyUnitRow: {
      const bool metric = settings.useMetric();
      const char* caption = metric ? "Fuel Economy in km/L" : "Imperial Gallons";
      if (!_fuelEconomyUnitCell) {
        _fuelEconomyUnitCell = makeSwitchRow("FuelEconomyUnitCell", caption, false,
                                             &ScanToolSettingsController::fuelEconomyUnitSwitchValueChanged);
      }
      // The row follows the units switch: one caption and setting for each system.
      _fuelEconomyUnitCell->textLabel()->setText(localized(caption));
      _fuelEconomyUnitCell->switchControl()->setAccessibleName(localized(caption));
      QSignalBlocker quiet(_fuelEconomyUnitCell->switchControl());
      _fuelEconomyUnitCell->switchControl()->setOn(metric ? settings.fuelEconomyInKilometresPerLitre()
                                                          : settings.fuelEconomyInImperialGallons());
      return _fuelEconomyUnitCell;
    }
    case LoggingRow:
      if (!_loggingEnabledCell) {
        _loggingEnabledCell = makeSwitchRow("LoggingEnabledCell", "Logging Enabled", settings.debugLoggingEnabled(),
                                            &ScanToolSettingsController::loggingEnabledSwitchValueChanged);
      }
      return _loggingEnabledCell;
    case FastPollingRow:
      if (!_fastPollingCell) {
        _fastPollingCell = makeSwitchRow("FastPollingCell", "Fast Polling", settings.fastPolling(),
                                         &ScanToolSettingsController::fastPollingSwitchValueChanged);
      }
      return _fastPollingCell;
    case ShowAllParametersRow:
      if (!_showAllParametersCell) {
        _showAllParametersCell = makeSwitchRow("ShowAllParametersCell", "Show All Parameters", settings.showAllParameters(),
                                               &ScanToolSettingsController::showAllParametersSwitchValueChanged);
      }
      return _showAllParametersCell;
    case NightModeRow:
      if (!_nightModeCell) {
        _nightModeCell = new TableCell(CellStyle::Value1, "NightModeCell");
        _nightModeCell->textLabel()->setText(localized("Night Mode"));
        _nightModeCell->textLabel()->setFont(boldSystemFont(13));
        _nightModeCell->setAccessory(Accessory::DisclosureIndicator);
        _nightModeCell->setAccessibleName(localized("Night Mode"));
        showNightMode();
      }
      return _nightModeCell;
    case TouchModeRow:
      if (!_touchModeCell) {
        _touchModeCell = makeSwitchRow("TouchModeCell", "Touch Mode", settings.touchMode(),
                                       &ScanToolSettingsController::touchModeSwitchValueChanged);
      }
      return _touchModeCell;
  }
  return nullptr;
}

TableCell* ScanToolSettingsController::adapterCell(TableView& table, int index) {
  auto* cell = table.dequeueReusableCell("SerialAdapterCell");
  if (!cell) cell = new TableCell(CellStyle::Subtitle, "SerialAdapterCell");
  if (_devices.empty()) {
    cell->textLabel()->setText(localized("No adapters found"));
    cell->textLabel()->setTextColor(QColor(128, 128, 128));
    cell->detailTextLabel()->setText(localized("Plug one in, or type its device above."));
    cell->setAccessory(Accessory::None);
    cell->setSelectionStyle(SelectionStyle::None);
    return cell;
  }
  const SerialDevice& device = _devices[static_cast<size_t>(index)];
  cell->textLabel()->setText(QString::fromStdString(device.path));
  cell->textLabel()->setTextColor(Qt::black);
  cell->detailTextLabel()->setText(adapterDescription(device));
  const bool chosen =
      _serialDeviceCell && sameSerialDevice(_serialDeviceCell->textField()->text().toStdString(), device.path);
  cell->setAccessory(chosen ? Accessory::Checkmark : Accessory::None);
  cell->setSelectionStyle(SelectionStyle::Blue);
  return cell;
}

int ScanToolSettingsController::numberOfSections(TableView&) { return showsSerial() ? 2 : 1; }

int ScanToolSettingsController::numberOfRows(TableView&, int section) {
  if (section == AdaptersSection) return std::max(1, static_cast<int>(_devices.size()));
  return static_cast<int>(formRows().size());
}

TableCell* ScanToolSettingsController::cellForRow(TableView& table, IndexPath path) {
  if (path.section == AdaptersSection) return adapterCell(table, path.row);
  return formCell(formRows()[static_cast<size_t>(path.row)]);
}

QWidget* ScanToolSettingsController::viewForHeader(TableView&, int section) {
  if (section != AdaptersSection) return nullptr;
  if (!_adaptersHeader) {
    _adaptersHeader = new MyCarsSectionHeaderView(QRect(0, 0, 320, kAdaptersHeaderHeight));
    _adaptersHeader->sectionTitleLabel()->setText(localized("Adapters Found"));
  }
  return _adaptersHeader;
}

qreal ScanToolSettingsController::heightForHeader(TableView& table, int section) {
  if (section == AdaptersSection) return kAdaptersHeaderHeight;
  return TableSource::heightForHeader(table, section);
}

bool ScanToolSettingsController::willSelectRow(TableView&, IndexPath path) {
  if (path.section == AdaptersSection) return !_devices.empty();
  const Row row = formRows()[static_cast<size_t>(path.row)];
  return row == BaudRateRow || row == NightModeRow;
}

void ScanToolSettingsController::didSelectRow(TableView& table, IndexPath path) {
  table.deselectRow(path, false);
  if (path.section == AdaptersSection) {
    if (_serialDeviceCell)
      _serialDeviceCell->textField()->setText(QString::fromStdString(_devices[static_cast<size_t>(path.row)].path));
  } else if (formRows()[static_cast<size_t>(path.row)] == NightModeRow) {
    chooseNightMode();
  } else {
    chooseBaudRate();
  }
}

EditingStyle ScanToolSettingsController::editingStyleForRow(TableView&, IndexPath) { return EditingStyle::None; }

void ScanToolSettingsController::chooseBaudRate() {
  if (!navigationController()) return;
  const std::vector<int> choices = baudRateChoices();
  QStringList titles;
  int selected = 0;
  for (size_t index = 0; index < choices.size(); ++index) {
    titles << baudRateTitle(choices[index]);
    if (choices[index] == _baudRate) selected = static_cast<int>(index);
  }
  QPointer<ScanToolSettingsController> self(this);
  auto* chooser = new ChoiceListController(localized("Baud Rate"), titles, selected, [self, choices](int index) {
    if (!self) return;
    self->_baudRate = choices[static_cast<size_t>(index)];
    self->showBaudRate();
  });
  navigationController()->pushScreen(chooser, true);
}

void ScanToolSettingsController::chooseNightMode() {
  if (!navigationController()) return;
  QStringList titles;
  int selected = 0;
  const std::string current = SettingsManager::defaultManager().nightMode();
  for (const auto& [mode, title] : nightModeChoices()) {
    if (current == mode) selected = static_cast<int>(titles.size());
    titles << localized(title);
  }
  QPointer<ScanToolSettingsController> self(this);
  auto* chooser = new ChoiceListController(localized("Night Mode"), titles, selected, [self](int index) {
    SettingsManager::defaultManager().setNightMode(nightModeChoices()[static_cast<size_t>(index)].first);
    NightMode::instance().settingChanged();
    if (self) self->showNightMode();
  });
  navigationController()->pushScreen(chooser, true);
}

void ScanToolSettingsController::showNightMode() {
  if (!_nightModeCell) return;
  const std::string current = SettingsManager::defaultManager().nightMode();
  for (const auto& [mode, title] : nightModeChoices()) {
    if (current == mode) _nightModeCell->detailTextLabel()->setText(localized(title));
  }
}

void ScanToolSettingsController::refreshAdapterTicks() {
  if (!showsSerial() || _devices.empty()) return;
  QList<IndexPath> rows;
  for (int row = 0; row < static_cast<int>(_devices.size()); ++row) rows << IndexPath{AdaptersSection, row};
  _tableView->reloadRows(rows);
}

void ScanToolSettingsController::showBaudRate() {
  if (_baudRateCell) _baudRateCell->detailTextLabel()->setText(baudRateTitle(_baudRate));
}

void ScanToolSettingsController::metricSwitchValueChanged(bool on) {
  SettingsManager::defaultManager().setUseMetric(on);
  _tableView->reloadData();
}

void ScanToolSettingsController::loggingEnabledSwitchValueChanged(bool on) {
  SettingsManager::defaultManager().setDebugLoggingEnabled(on);
  _tableView->reloadData();
}

void ScanToolSettingsController::fastPollingSwitchValueChanged(bool on) {
  SettingsManager::defaultManager().setFastPolling(on);
  _tableView->reloadData();
}

void ScanToolSettingsController::showAllParametersSwitchValueChanged(bool on) {
  SettingsManager::defaultManager().setShowAllParameters(on);
  _tableView->reloadData();
}

void ScanToolSettingsController::touchModeSwitchValueChanged(bool on) {
  SettingsManager::defaultManager().setTouchMode(on);
  showDismissAlert(this, localized("Touch Mode"),
                   localized(on ? "The on-screen keyboard comes up for text fields from the next start of Drivanta on."
                                : "From the next start of Drivanta on, text fields take the keyboard's typing only."));
}

void ScanToolSettingsController::fuelEconomyUnitSwitchValueChanged(bool on) {
  auto& settings = SettingsManager::defaultManager();
  if (settings.useMetric()) settings.setFuelEconomyInKilometresPerLitre(on);
  else settings.setFuelEconomyInImperialGallons(on);
  _tableView->reloadData();
}

void ScanToolSettingsController::viewWillDisappear(bool) {
  auto& settings = SettingsManager::defaultManager();
  settings.setScanToolConnection(showsSerial() ? kScanToolConnectionSerial : kScanToolConnectionWifi);
  if (_ipAddressCell) settings.setScanToolIPAddress(_ipAddressCell->textField()->text().toStdString());
  if (_portCell) settings.setScanToolPortNumber(leadingInteger(_portCell->textField()->text().toStdString()));
  if (_serialDeviceCell) {
    std::string device = _serialDeviceCell->textField()->text().trimmed().toStdString();
    settings.setScanToolSerialDevice(device.empty() ? std::nullopt : std::optional<std::string>(device));
  }
  if (_baudRateCell) settings.setScanToolBaudRate(_baudRate);
}
