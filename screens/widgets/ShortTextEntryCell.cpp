#include "screens/widgets/ShortTextEntryCell.h"

#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/TextField.h"

namespace {
constexpr int kTrailingGap = 4;
}  // namespace

ShortTextEntryCell::ShortTextEntryCell(const QString& reuseIdentifier, QWidget* parent)
    : TableCell(CellStyle::Default, reuseIdentifier, parent), _textField(new TextField(contentView())) {
  Label* caption = textLabel();
  caption->setFont(boldSystemFont(13));
  caption->setTextColor(Qt::black);
  caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _textField->setTextColor(QColor(35, 60, 128, 204));
  _textField->setFont(systemFont(20));
  _textField->setClearButtonShown(true);
  _textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  relayout();
}

void ShortTextEntryCell::setTrailingView(QWidget* view) {
  if (_trailingView && _trailingView != view) _trailingView->hide();
  _trailingView = view;
  if (view) {
    view->setParent(contentView());
    view->show();
  }
  relayout();
}

void ShortTextEntryCell::layoutContent() {
  if (!_textField) return;  // the base lays out before the field exists
  // Caption at (20, 2), 95 wide, the row's height less 4; the field beside it.
  Label* caption = textLabel();
  caption->setGeometry(20, 2, 95, height() - 4);
  int fieldWidth = width() - 95 - 29;
  if (_trailingView) {
    const QSize size = _trailingView->size();
    const int right = caption->geometry().right() + 1 + 2 + fieldWidth;
    _trailingView->move(right - size.width(), (height() - size.height()) / 2);
    fieldWidth -= size.width() + kTrailingGap;
  }
  _textField->setGeometry(caption->geometry().right() + 1 + 2, caption->y(), fieldWidth, 44);
  _textField->setAccessibleName(caption->text());  // tests and screen readers find the field by its caption
}
