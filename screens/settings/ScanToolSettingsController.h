// Where the scan tool is reached (Wi-Fi address and port, or a USB/Bluetooth
// serial device and its baud rate), metric units, the diagnostic log, fast polling and
// the live screens' night mode. The switches and the night mode store at once; the
// connection when the screen goes.
#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/SerialDevices.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/Screen.h"
#include "screens/kit/TableSource.h"
#include "screens/settings/SwitchCellView.h"
#include "screens/widgets/ShortTextEntryCell.h"

class MyCarsSectionHeaderView;
class SegmentedControl;
class TableView;

class ScanToolSettingsController : public Screen, public TableSource {
  Q_OBJECT
 public:
  // The rows of the form; which of them show depends on the connection kind
  // (formRows). A new setting is one more entry here and in cellForRow.
  enum Row {
    IPAddressRow,
    PortRow,
    SerialDeviceRow,
    BaudRateRow,
    MetricRow,
    LoggingRow,
    FastPollingRow,
    FuelEconomyUnitRow,
    ShowAllParametersRow,
    NightModeRow,
    TouchModeRow
  };
  // The segments of the connection control.
  enum Connection { WifiConnection, SerialConnection };
  // The form, then (serial only) the adapters found on this machine.
  enum Section { FormSection, AdaptersSection };

  using SerialDeviceLister = std::function<std::vector<SerialDevice>()>;

  // listDevices finds the adapters to offer (udev by default; tests and
  // screenshots pass their own).
  explicit ScanToolSettingsController(SerialDeviceLister listDevices = listSerialDevices);

  void metricSwitchValueChanged(bool on);
  void loggingEnabledSwitchValueChanged(bool on);
  void fastPollingSwitchValueChanged(bool on);
  void showAllParametersSwitchValueChanged(bool on);
  // Stored for the next start (the on-screen keyboard is chosen before the window exists).
  void touchModeSwitchValueChanged(bool on);
  // km/L with metric units, imperial gallons with imperial units.
  void fuelEconomyUnitSwitchValueChanged(bool on);

  TableView* tableView() const { return _tableView; }
  SegmentedControl* connectionControl() const { return _connectionControl; }
  ShortTextEntryCell* ipAddressCell() const { return _ipAddressCell; }
  ShortTextEntryCell* portCell() const { return _portCell; }
  ShortTextEntryCell* serialDeviceCell() const { return _serialDeviceCell; }
  TableCell* baudRateCell() const { return _baudRateCell; }
  SwitchCellView* metricSwitchCell() const { return _metricSwitchCell; }
  SwitchCellView* loggingEnabledCell() const { return _loggingEnabledCell; }
  SwitchCellView* fastPollingCell() const { return _fastPollingCell; }
  SwitchCellView* showAllParametersCell() const { return _showAllParametersCell; }
  SwitchCellView* fuelEconomyUnitCell() const { return _fuelEconomyUnitCell; }
  SwitchCellView* touchModeCell() const { return _touchModeCell; }
  TableCell* nightModeCell() const { return _nightModeCell; }
  NumberPadDoneKey* doneKey() const { return _doneKey; }
  // The rows the form shows now, in table order.
  std::vector<Row> formRows() const;

  void viewWillDisappear(bool animated) override;

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  QWidget* viewForHeader(TableView& table, int section) override;
  qreal heightForHeader(TableView& table, int section) override;
  bool willSelectRow(TableView& table, IndexPath path) override;
  void didSelectRow(TableView& table, IndexPath path) override;
  EditingStyle editingStyleForRow(TableView& table, IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SwitchCellView* makeSwitchRow(const char* identifier, const char* caption, bool on,
                                void (ScanToolSettingsController::*changed)(bool));
  TableCell* formCell(Row row);
  TableCell* adapterCell(TableView& table, int index);
  bool showsSerial() const;
  void connectionChanged();
  void chooseBaudRate();
  void showBaudRate();
  void chooseNightMode();
  void showNightMode();
  void refreshAdapterTicks();

  TableView* _tableView;
  SegmentedControl* _connectionControl;
  SerialDeviceLister _listDevices;
  std::vector<SerialDevice> _devices;  // as found when the serial rows last came up
  int _baudRate;                       // as chosen, stored on leaving
  // Made on first display with the settings of that moment.
  QPointer<ShortTextEntryCell> _ipAddressCell;
  QPointer<ShortTextEntryCell> _portCell;
  QPointer<ShortTextEntryCell> _serialDeviceCell;
  QPointer<TableCell> _baudRateCell;
  QPointer<TableCell> _nightModeCell;
  QPointer<SwitchCellView> _metricSwitchCell;
  QPointer<SwitchCellView> _loggingEnabledCell;
  QPointer<SwitchCellView> _fastPollingCell;
  QPointer<SwitchCellView> _showAllParametersCell;
  QPointer<SwitchCellView> _fuelEconomyUnitCell;
  QPointer<SwitchCellView> _touchModeCell;
  QPointer<NumberPadDoneKey> _doneKey;
  QPointer<MyCarsSectionHeaderView> _adaptersHeader;
};
