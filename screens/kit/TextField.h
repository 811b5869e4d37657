// A one-line text field: placeholder, secure entry, a keyboard type that limits
// what can be typed, a clear button, and Return (returnPressed) even when empty.
#pragma once

#include <QColor>
#include <QLineEdit>

class TextField : public QLineEdit {
  Q_OBJECT
 public:
  enum class Keyboard { Default, NumberPad, DecimalPad, NumbersAndPunctuation, EmailAddress, URL };
  explicit TextField(QWidget* parent = nullptr);

  // NumberPad accepts digits only, DecimalPad digits and one decimal point; the
  // others accept any text (they only hint an on-screen keyboard).
  void setKeyboard(Keyboard keyboard);
  Keyboard keyboard() const { return _keyboard; }
  void setSecureTextEntry(bool secure) { setEchoMode(secure ? Password : Normal); }
  void setClearButtonShown(bool shown) { setClearButtonEnabled(shown); }
  void setTextColor(const QColor& colour);

 signals:
  void didBeginEditing();
  void didEndEditing();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  Keyboard _keyboard = Keyboard::Default;
};
