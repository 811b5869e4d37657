#include "screens/carentry/AddCarViewController.h"

#include <QPointer>

#include "platform/qt/Translations.h"
#include "screens/forms/FieldAboveKeyboard.h"
#include "screens/forms/FormRows.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableCell.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "storage/CarEntry.h"

AddCarViewController::AddCarViewController()
    : _tableView(new TableView(TableStyle::Grouped, this)),
      _carNameCell(makeFormRow("CarNameCell", "Nickname", "My sweet ride")),
      _carYearCell(makeFormRow("CarYearCell", "Year", "1996 or higher")),
      _carMakeCell(makeFormRow("CarMakeCell", "Make", "e.g. Nissan")),
      _carModelCell(makeFormRow("CarModelCell", "Model", "e.g. 350Z")),
      _carVinCell(makeFormRow("CarVinCell", "VIN", "17 characters")),
      _readFromCarCell(new TableCell(CellStyle::Subtitle, "ReadFromCarCell")),
      _vinFromCar(new VinFromCar(this)),
      _doneKey(new NumberPadDoneKey(_carYearCell)) {
  setTitle(localized("Add Car"));
  setRightBarItem(BarItem::system(BarItem::Kind::Save, [this] { saveCar(); }));
  // The screen keeps its rows until the table adopts them.
  for (QWidget* cell : std::initializer_list<QWidget*>{_carNameCell, _carYearCell, _carMakeCell, _carModelCell,
                                                      _carVinCell, _readFromCarCell}) {
    cell->setParent(this);
    cell->hide();
  }
  _readFromCarCell->textLabel()->setText(localized("Read from Car"));
  _readFromCarCell->setAccessibleName(localized("Read from Car"));
  _readFromCarCell->setSelectionStyle(SelectionStyle::Blue);
  _carYearCell->textField()->setKeyboard(TextField::Keyboard::NumberPad);
  _tableView->setBackgroundColor(Qt::transparent);
  _tableView->setSource(this);
  new FieldAboveKeyboard(_tableView);
}

void AddCarViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  _tableView->setGeometry(rect());
}

void AddCarViewController::viewDidAppear(bool) { _tableView->reloadData(); }

void AddCarViewController::showCarValidationError(const QString& message) {
  showDismissAlert(this, localized("Validation Error"), message);
}

void AddCarViewController::saveCar() {
  CarEntry entry{_carNameCell->textField()->text().toStdString(), _carYearCell->textField()->text().toStdString(),
                 _carMakeCell->textField()->text().toStdString(), _carModelCell->textField()->text().toStdString(),
                 _carVinCell->textField()->text().trimmed().toStdString()};
  if (auto error = carEntryValidationError(entry)) {
    showCarValidationError(localized(QString::fromStdString(*error)));
    return;
  }
  if (!_delegate) return;  // nobody to take the car: it is dropped and the form stays
  _delegate->didAddCar(newCarFromEntry(entry));
  if (navigationController()) navigationController()->popScreen(true);
}

void AddCarViewController::readVinFromCar() {
  if (_vinFromCar->reading()) return;
  _readFromCarCell->detailTextLabel()->setText(localized("Reading the VIN\u2026"));
  QPointer<AddCarViewController> self(this);
  _vinFromCar->read([self](const VinFromCar::Result& result) {
    if (self) self->takeVinReading(result);
  });
}

// The VIN as the car gave it, and the year and make where the VIN names them and its check
// digit does not say that a character was misread.
void AddCarViewController::takeVinReading(const VinFromCar::Result& result) {
  if (!result.vin) {
    _readFromCarCell->detailTextLabel()->setText(result.failure);
    return;
  }
  const VinReading& vin = *result.vin;
  _carVinCell->textField()->setText(QString::fromStdString(vin.vin));
  if (vin.checkDigit != VinCheckDigit::Invalid) {
    if (vin.modelYear) _carYearCell->textField()->setText(QString::number(*vin.modelYear));
    if (!vin.maker.empty()) _carMakeCell->textField()->setText(QString::fromStdString(vin.maker));
  }
  _readFromCarCell->detailTextLabel()->setText(vin.checkDigit == VinCheckDigit::Invalid
                                                   ? localized("Read; its check digit is wrong, so check it against the car.")
                                                   : localized("Read from the car."));
}

int AddCarViewController::numberOfSections(TableView&) { return 2; }

int AddCarViewController::numberOfRows(TableView&, int section) { return section == CarSection ? 4 : 2; }

TableCell* AddCarViewController::cellForRow(TableView&, IndexPath path) {
  if (path.section == VinSection) return path.row == ReadFromCarRow ? _readFromCarCell : _carVinCell;
  ShortTextEntryCell* rows[] = {_carNameCell, _carYearCell, _carMakeCell, _carModelCell};
  return rows[std::clamp(path.row, 0, 3)];
}

QWidget* AddCarViewController::viewForHeader(TableView&, int section) {
  if (section != CarSection) return nullptr;
  if (!_sectionHeaderView) {
    _sectionHeaderView = new MyCarsSectionHeaderView(QRect(0, 0, 320, 40));
    _sectionHeaderView->sectionTitleLabel()->setText(localized("Enter Car Information"));
  }
  return _sectionHeaderView;
}

qreal AddCarViewController::heightForHeader(TableView& table, int section) {
  if (section != CarSection) return TableSource::heightForHeader(table, section);
  return viewForHeader(table, section)->height();
}

bool AddCarViewController::willSelectRow(TableView&, IndexPath path) {
  return path.section == VinSection && path.row == ReadFromCarRow;
}

void AddCarViewController::didSelectRow(TableView& table, IndexPath path) {
  table.deselectRow(path, true);
  readVinFromCar();
}
