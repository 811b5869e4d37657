#include "screens/kit/TableScreen.h"

TableScreen::TableScreen(TableStyle style, QWidget* parent) : Screen(parent), _table(new TableView(style, this)) {
  _table->setSource(this);
}

void TableScreen::setEditing(bool editing, bool animated) {
  Screen::setEditing(editing, animated);
  _table->setEditing(editing, animated);
}

void TableScreen::resizeEvent(QResizeEvent*) { _table->setGeometry(rect()); }
