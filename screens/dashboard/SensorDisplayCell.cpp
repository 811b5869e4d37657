#include "screens/dashboard/SensorDisplayCell.h"

#include <stdexcept>

#include "screens/live/NightPalette.h"

SensorDisplayCell::SensorDisplayCell(std::shared_ptr<Sensor> sensor, QWidget* parent)
    : TableCell(CellStyle::Default, QStringLiteral("SensorDisplayCell"), parent) {
  if (!sensor) throw std::invalid_argument("sensor");
  _view = new SensorDisplayCellView(contentView());
  _view->setSensor(std::move(sensor));
  setSelectionStyle(SelectionStyle::None);
  setBackgroundColor(Qt::white);
  // A row paints all of itself: a redraw need not repaint the table and window beneath.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessory(Accessory::DisclosureIndicator);
  resize(kWidth, kHeight);
}

void SensorDisplayCell::setNight(bool night) {
  setBackgroundColor(livePalette(night).rowBackground);
  setSeparatorColor(livePalette(night).separator);
  _view->setNight(night);
}

void SensorDisplayCell::layoutContent() {
  TableCell::layoutContent();
  _view->setGeometry(contentView()->rect());
}

void SensorDisplayCell::setHighlighted(bool highlighted) {
  TableCell::setHighlighted(highlighted);
  _view->setHighlighted(highlighted);
}

void SensorDisplayCell::setEditing(bool editing, EditingStyle style, bool indent) {
  TableCell::setEditing(editing, style, indent);
  _view->setEditing(editing);
}
