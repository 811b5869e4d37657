// The "Done" key of a number field. A desktop has no on-screen number pad with an
// empty key to lay it over, so it is a small button just below the field's row,
// shown only while that field has focus; pressing it ends the editing.
#pragma once

#include <QObject>
#include <QPointer>

class ImageButton;
class TextField;
class QWidget;

class NumberPadDoneKey : public QObject {
  Q_OBJECT
 public:
  // The key is made on the first focus, as a child of `host` (the screen).
  NumberPadDoneKey(TextField* field, QWidget* host);

  // The button while it is shown, else none.
  ImageButton* button() const;

 signals:
  void pressed();  // the field has already given up focus

 private:
  void show();
  void hide();

  QPointer<TextField> _field;
  QPointer<QWidget> _host;
  QPointer<ImageButton> _button;
};
