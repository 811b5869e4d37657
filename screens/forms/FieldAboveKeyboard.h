// In touch mode an on-screen keyboard (Qt Virtual Keyboard) comes up over the bottom of
// the screen while a text field has focus. While it covers part of a form's table, the
// table leaves that much room at its bottom and scrolls the focused field's row above
// the keyboard. With no on-screen keyboard (a machine with a real one) nothing moves:
// the form stays where it is and what is typed stays in view.
#pragma once

#include <QObject>
#include <QPointer>

class TableView;

class FieldAboveKeyboard : public QObject {
  Q_OBJECT
 public:
  explicit FieldAboveKeyboard(TableView* table);  // owned by the table

 private:
  void follow();

  QPointer<TableView> _table;
  int _covered = 0;  // the table's points under the keyboard, as last seen
};
