#include "screens/carentry/AddCarViewController.h"

#include "platform/qt/Translations.h"
#include "screens/forms/FormRows.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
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
      _doneKey(new NumberPadDoneKey(_carYearCell->textField(), this)),
      _lift(_tableView) {
  setTitle(localized("Add Car"));
  setRightBarItem(BarItem::system(BarItem::Kind::Save, [this] { saveCar(); }));
  // The screen keeps its rows until the table adopts them.
  for (auto* cell : {_carNameCell, _carYearCell, _carMakeCell, _carModelCell}) {
    cell->setParent(this);
    cell->hide();
  }
  _carYearCell->textField()->setKeyboard(TextField::Keyboard::NumberPad);
  liftWhileEditing(_carMakeCell);
  liftWhileEditing(_carModelCell);
  _tableView->setBackgroundColor(Qt::transparent);
  _tableView->setSource(this);
}

void AddCarViewController::liftWhileEditing(ShortTextEntryCell* cell) {
  connect(cell->textField(), &TextField::didBeginEditing, this, [this] { _lift.raise(kLowFieldLift); });
  connect(cell->textField(), &TextField::didEndEditing, this, [this] { _lift.lower(kLowFieldLift); });
}

void AddCarViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  _lift.setRestingGeometry(rect());
}

void AddCarViewController::viewDidAppear(bool) { _tableView->reloadData(); }

void AddCarViewController::showCarValidationError(const QString& message) {
  showDismissAlert(this, localized("Validation Error"), message);
}

void AddCarViewController::saveCar() {
  CarEntry entry{_carNameCell->textField()->text().toStdString(), _carYearCell->textField()->text().toStdString(),
                 _carMakeCell->textField()->text().toStdString(), _carModelCell->textField()->text().toStdString()};
  if (auto error = carEntryValidationError(entry)) {
    showCarValidationError(localized(QString::fromStdString(*error)));
    return;
  }
  if (!_delegate) return;  // nobody to take the car: it is dropped and the form stays
  _delegate->didAddCar(newCarFromEntry(entry));
  if (navigationController()) navigationController()->popScreen(true);
}

int AddCarViewController::numberOfRows(TableView&, int) { return 4; }

TableCell* AddCarViewController::cellForRow(TableView&, IndexPath path) {
  ShortTextEntryCell* rows[] = {_carNameCell, _carYearCell, _carMakeCell, _carModelCell};
  return rows[std::clamp(path.row, 0, 3)];
}

QWidget* AddCarViewController::viewForHeader(TableView&, int) {
  if (!_sectionHeaderView) {
    _sectionHeaderView = new MyCarsSectionHeaderView(QRect(0, 0, 320, 40));
    _sectionHeaderView->sectionTitleLabel()->setText(localized("Enter Car Information"));
  }
  return _sectionHeaderView;
}

qreal AddCarViewController::heightForHeader(TableView& table, int section) {
  return viewForHeader(table, section)->height();
}

bool AddCarViewController::willSelectRow(TableView&, IndexPath) { return false; }
