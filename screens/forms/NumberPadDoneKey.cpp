#include "screens/forms/NumberPadDoneKey.h"

#include "platform/qt/Translations.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/TextField.h"
#include "screens/widgets/ShortTextEntryCell.h"

namespace {
constexpr int kDoneKeyWidth = 66;  // the number pad key's 106×53, scaled to fit a 44-point row
constexpr int kDoneKeyHeight = 33;
}  // namespace

NumberPadDoneKey::NumberPadDoneKey(ShortTextEntryCell* row) : QObject(row), _row(row) {
  connect(row->textField(), &TextField::didBeginEditing, this, &NumberPadDoneKey::show);
  connect(row->textField(), &TextField::didEndEditing, this, &NumberPadDoneKey::hide);
}

ImageButton* NumberPadDoneKey::button() const { return _button && _button->isVisible() ? _button.data() : nullptr; }

void NumberPadDoneKey::show() {
  if (!_row) return;
  if (!_button) {
    _button = new ImageButton;
    _button->setBackgroundImage(ImageButton::State::Normal, "doneup.png");
    _button->setBackgroundImage(ImageButton::State::Highlighted, "donedown.png");
    _button->setBackgroundCaps(0, 0);  // the key's picture carries its "Done"; it scales whole
    _button->setAdjustsImageWhenHighlighted(false);
    _button->setAccessibleName(localized("Done"));
    _button->setFocusPolicy(Qt::NoFocus);  // pressing it must not move the focus first
    _button->resize(kDoneKeyWidth, kDoneKeyHeight);
    connect(_button, &QAbstractButton::clicked, this, [this] {
      if (_row) _row->textField()->clearFocus();
      emit pressed();
    });
  }
  _row->setTrailingView(_button);  // the field makes room
}

void NumberPadDoneKey::hide() {
  if (_row) _row->setTrailingView(nullptr);
}
