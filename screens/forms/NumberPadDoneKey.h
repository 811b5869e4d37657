// The "Done" key of a number field. A desktop has no on-screen number pad with an
// empty key to lay it over, so it sits at the right end of the field's own row (the
// field shortened to make room), shown only while that field has focus: it covers no
// other row or control. Pressing it ends the editing.
#pragma once

#include <QObject>
#include <QPointer>

class ImageButton;
class ShortTextEntryCell;

class NumberPadDoneKey : public QObject {
  Q_OBJECT
 public:
  // The key is made on the first focus, in the row.
  explicit NumberPadDoneKey(ShortTextEntryCell* row);

  // The button while it is shown, else none.
  ImageButton* button() const;

 signals:
  void pressed();  // the field has already given up focus

 private:
  void show();
  void hide();

  QPointer<ShortTextEntryCell> _row;
  QPointer<ImageButton> _button;
};
