#include "screens/carlist/CarCell.h"

#include "screens/carlist/CarCellView.h"

CarCell::CarCell(QWidget* parent)
    : TableCell(CellStyle::Default, kReuseIdentifier, parent), _view(new CarCellView(contentView())) {
  setAccessory(Accessory::DisclosureIndicator);
  setSelectionStyle(SelectionStyle::Blue);
}

void CarCell::setCar(CarObjectPtr car) {
  setAccessibleName(car && car->name() ? QString::fromStdString(*car->name()) : QString());
  _view->setCar(std::move(car));
}

void CarCell::setSynchronized(bool synchronized) { _view->setSynchronized(synchronized); }
void CarCell::setSynchronizing(bool synchronizing) { _view->setSynchronizing(synchronizing); }
void CarCell::setActivityText(const QString& text) { _view->setActivityText(text); }

void CarCell::setHighlighted(bool highlighted) {
  TableCell::setHighlighted(highlighted);
  _view->setHighlighted(isHighlighted());
}

void CarCell::setEditing(bool editing, EditingStyle style, bool indent) {
  TableCell::setEditing(editing, style, indent);
  _view->setEditing(editing);
}

void CarCell::layoutContent() {
  TableCell::layoutContent();
  _view->setGeometry(contentView()->rect());
}
