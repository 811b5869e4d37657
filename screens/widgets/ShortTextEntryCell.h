// A form row: a bold caption at the left and a one-line text field beside it.
// The owning screen sets the caption, the placeholder and the keyboard.
#pragma once

#include <QPointer>

#include "screens/kit/TableCell.h"

class TextField;

class ShortTextEntryCell : public TableCell {
  Q_OBJECT
 public:
  explicit ShortTextEntryCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
  // textLabel() is the caption, laid out in place of the standard one.
  TextField* textField() const { return _textField; }
  // Shows a widget at the row's right end (the number fields' Done key), the field ending
  // before it; the widget is adopted. None hides the one shown and gives the field its width back.
  void setTrailingView(QWidget* view);
  QWidget* trailingView() const { return _trailingView; }

 protected:
  void layoutContent() override;

 private:
  TextField* _textField;
  QPointer<QWidget> _trailingView;
};
