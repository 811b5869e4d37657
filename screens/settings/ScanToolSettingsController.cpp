#include "screens/settings/ScanToolSettingsController.h"

#include "app/SettingsManager.h"
#include "platform/LeadingInteger.h"
#include "platform/qt/Translations.h"
#include "screens/forms/FormRows.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/Controls.h"
#include "screens/kit/Label.h"
#include "screens/kit/TableView.h"
#include "screens/settings/SwitchCellView.h"
#include "screens/widgets/ShortTextEntryCell.h"

ScanToolSettingsController::ScanToolSettingsController() : _tableView(new TableView(TableStyle::Grouped, this)) {
  setTitle(localized("ScanTool Settings"));
  _tableView->setBackgroundColor(Qt::transparent);
  _tableView->setSource(this);
}

void ScanToolSettingsController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  _tableView->setGeometry(rect());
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

TableCell* ScanToolSettingsController::cellForRow(TableView&, IndexPath path) {
  auto& settings = SettingsManager::defaultManager();
  switch (path.row) {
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
        _doneKey = new NumberPadDoneKey(_portCell->textField(), this);
      }
      return _portCell;
    case MetricRow:
      if (!_metricSwitchCell) {
        _metricSwitchCell = makeSwitchRow("MetricSwitchCell", "Use Metric Units", settings.useMetric(),
                                          &ScanToolSettingsController::metricSwitchValueChanged);
      }
      return _metricSwitchCell;
    default:
      if (!_loggingEnabledCell) {
        _loggingEnabledCell = makeSwitchRow("LoggingEnabledCell", "Logging Enabled", settings.debugLoggingEnabled(),
                                            &ScanToolSettingsController::loggingEnabledSwitchValueChanged);
      }
      return _loggingEnabledCell;
  }
}

int ScanToolSettingsController::numberOfRows(TableView&, int) { return RowCount; }

bool ScanToolSettingsController::willSelectRow(TableView&, IndexPath) { return false; }

EditingStyle ScanToolSettingsController::editingStyleForRow(TableView&, IndexPath) { return EditingStyle::None; }

void ScanToolSettingsController::metricSwitchValueChanged(bool on) {
  SettingsManager::defaultManager().setUseMetric(on);
  _tableView->reloadData();
}

void ScanToolSettingsController::loggingEnabledSwitchValueChanged(bool on) {
  SettingsManager::defaultManager().setDebugLoggingEnabled(on);
  _tableView->reloadData();
}

void ScanToolSettingsController::viewWillDisappear(bool) {
  auto& settings = SettingsManager::defaultManager();
  if (_ipAddressCell) settings.setScanToolIPAddress(_ipAddressCell->textField()->text().toStdString());
  if (_portCell) settings.setScanToolPortNumber(leadingInteger(_portCell->textField()->text().toStdString()));
}
