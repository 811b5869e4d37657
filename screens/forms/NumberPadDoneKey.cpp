#include "screens/forms/NumberPadDoneKey.h"

#include "platform/qt/Translations.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/TextField.h"

namespace {
constexpr int kKeyWidth = 88;  // the number pad key's 106×53, scaled to a 44-point height
constexpr int kKeyHeight = 44;
constexpr int kKeyGap = 4;
}  // namespace

NumberPadDoneKey::NumberPadDoneKey(TextField* field, QWidget* host) : QObject(field), _field(field), _host(host) {
  connect(field, &TextField::didBeginEditing, this, &NumberPadDoneKey::show);
  connect(field, &TextField::didEndEditing, this, &NumberPadDoneKey::hide);
}

ImageButton* NumberPadDoneKey::button() const { return _button && _button->isVisible() ? _button.data() : nullptr; }

void NumberPadDoneKey::show() {
  if (!_host || !_field) return;
  if (!_button) {
    _button = new ImageButton(_host);
    _button->setBackgroundImage(ImageButton::State::Normal, "doneup.png");
    _button->setBackgroundImage(ImageButton::State::Highlighted, "donedown.png");
    _button->setBackgroundCaps(0, 0);  // the key's picture carries its "Done"; it scales whole
    _button->setAdjustsImageWhenHighlighted(false);
    _button->setAccessibleName(localized("Done"));
    _button->setFocusPolicy(Qt::NoFocus);  // pressing it must not move the focus first
    connect(_button, &QAbstractButton::clicked, this, [this] {
      if (_field) _field->clearFocus();
      emit pressed();
    });
  }
  // Right-aligned under the field's row, where a number pad's spare key would be.
  QWidget* row = _field->parentWidget() ? _field->parentWidget() : _field.data();
  QPoint rowBottomRight = row->mapTo(_host, QPoint(row->width(), row->height()));
  int x = std::min(rowBottomRight.x(), _host->width()) - kKeyWidth - 10;
  _button->setGeometry(x, rowBottomRight.y() + kKeyGap, kKeyWidth, kKeyHeight);
  _button->raise();
  _button->show();
}

void NumberPadDoneKey::hide() {
  if (_button) _button->hide();
}
