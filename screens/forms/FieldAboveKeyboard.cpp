#include "screens/forms/FieldAboveKeyboard.h"

#include <QApplication>
#include <QInputMethod>

#include "screens/kit/TableCell.h"
#include "screens/kit/TableView.h"

namespace {
constexpr int kRoomAboveKeyboard = 8;  // between the row and the keyboard's top edge
}  // namespace

FieldAboveKeyboard::FieldAboveKeyboard(TableView* table) : QObject(table), _table(table) {
  QInputMethod* keyboard = QGuiApplication::inputMethod();
  connect(keyboard, &QInputMethod::visibleChanged, this, &FieldAboveKeyboard::follow);
  connect(keyboard, &QInputMethod::keyboardRectangleChanged, this, &FieldAboveKeyboard::follow);
  connect(qApp, &QApplication::focusChanged, this, &FieldAboveKeyboard::follow);
}

void FieldAboveKeyboard::follow() {
  if (!_table) return;
  QInputMethod* keyboard = QGuiApplication::inputMethod();
  // The virtual keyboard has a window of its own on a desktop, so its rectangle is in
  // screen coordinates.
  const QRect onScreen = keyboard->keyboardRectangle().toAlignedRect();
  int covered = 0;
  if (keyboard->isVisible() && _table->isVisible() && !onScreen.isEmpty()) {
    const QRect table(_table->mapToGlobal(QPoint(0, 0)), _table->size());
    const QRect overlap = table.intersected(onScreen);
    if (!overlap.isEmpty()) covered = table.bottom() - overlap.top() + 1;
  }
  if (covered != _covered) {
    _covered = covered;
    _table->setBottomInset(covered);
  }
  QWidget* focus = QApplication::focusWidget();
  if (covered == 0 || !focus || !_table->isAncestorOf(focus)) return;
  QWidget* row = focus;
  while (row && !qobject_cast<TableCell*>(row)) row = row->parentWidget();
  _table->ensureWidgetVisible(row ? row : focus, 0, kRoomAboveKeyboard);
}
