#include "screens/kit/TextField.h"

#include <QFocusEvent>
#include <QRegularExpressionValidator>

#include "screens/kit/Drawing.h"

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  // A borderless field on the row, as the forms draw them.
  setFrame(false);
  setFont(systemFont(17));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  setPalette(palette);
  setAttribute(Qt::WA_MacShowFocusRect, false);
}

void TextField::setKeyboard(Keyboard keyboard) {
  _keyboard = keyboard;
  delete validator();
  switch (keyboard) {
    case Keyboard::NumberPad:
      setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
      setInputMethodHints(Qt::ImhDigitsOnly);
      break;
    case Keyboard::DecimalPad:
      setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), this));
      setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      break;
    case Keyboard::NumbersAndPunctuation:
      setValidator(nullptr);
      setInputMethodHints(Qt::ImhPreferNumbers);
      break;
    case Keyboard::EmailAddress:
      setValidator(nullptr);
      setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
      break;
    case Keyboard::URL:
      setValidator(nullptr);
      setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
      break;
    case Keyboard::Default:
      setValidator(nullptr);
      setInputMethodHints(Qt::ImhNone);
      break;
  }
}

void TextField::setTextColor(const QColor& colour) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Text, colour);
  setPalette(palette);
}

void TextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  emit didBeginEditing();
}

void TextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Once edited, a long text shows its start again, as a field never edited does; a
  // window merely losing the focus keeps the place the user was at.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
    setCursorPosition(0);
  }
  emit didEndEditing();
}
