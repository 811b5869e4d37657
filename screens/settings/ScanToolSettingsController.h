// Where the Wi-Fi scan tool is reached (address, port), metric units and the
// diagnostic log. The switches store at once; address and port when the screen goes.
#pragma once

#include <QPointer>

#include "screens/kit/Screen.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/TableSource.h"
#include "screens/settings/SwitchCellView.h"
#include "screens/widgets/ShortTextEntryCell.h"

class TableView;

class ScanToolSettingsController : public Screen, public TableSource {
  Q_OBJECT
 public:
  // Table order; a new setting is one more entry here and in cellForRow.
  enum Row { IPAddressRow, PortRow, MetricRow, LoggingRow, RowCount };

  ScanToolSettingsController();

  void metricSwitchValueChanged(bool on);
  void loggingEnabledSwitchValueChanged(bool on);

  TableView* tableView() const { return _tableView; }
  ShortTextEntryCell* ipAddressCell() const { return _ipAddressCell; }
  ShortTextEntryCell* portCell() const { return _portCell; }
  SwitchCellView* metricSwitchCell() const { return _metricSwitchCell; }
  SwitchCellView* loggingEnabledCell() const { return _loggingEnabledCell; }
  NumberPadDoneKey* doneKey() const { return _doneKey; }

  void viewWillDisappear(bool animated) override;

  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  bool willSelectRow(TableView& table, IndexPath path) override;
  EditingStyle editingStyleForRow(TableView& table, IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SwitchCellView* makeSwitchRow(const char* identifier, const char* caption, bool on, void (ScanToolSettingsController::*changed)(bool));

  TableView* _tableView;
  // Made on first display with the settings of that moment.
  QPointer<ShortTextEntryCell> _ipAddressCell;
  QPointer<ShortTextEntryCell> _portCell;
  QPointer<SwitchCellView> _metricSwitchCell;
  QPointer<SwitchCellView> _loggingEnabledCell;
  QPointer<NumberPadDoneKey> _doneKey;
};
