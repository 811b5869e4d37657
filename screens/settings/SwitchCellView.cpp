#include "screens/settings/SwitchCellView.h"

#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/ToggleSwitch.h"

namespace {
constexpr int kSwitchWidth = 94;
constexpr int kSwitchHeight = 35;
constexpr int kRightMargin = 20;
}  // namespace

SwitchCellView::SwitchCellView(const QString& reuseIdentifier, QWidget* parent)
    : TableCell(CellStyle::Default, reuseIdentifier, parent), _switchControl(new ToggleSwitch(contentView())) {
  textLabel()->setFont(boldSystemFont(13));
  setSelectionStyle(SelectionStyle::None);
}

void SwitchCellView::layoutContent() {
  TableCell::layoutContent();
  QRect content = contentView()->rect();
  _switchControl->setGeometry(content.width() - kSwitchWidth - kRightMargin, content.height() / 2 - 12, kSwitchWidth,
                              kSwitchHeight);
  // The caption ends where the switch begins.
  QRect caption = textLabel()->geometry();
  caption.setRight(std::min(caption.right(), _switchControl->x() - 4));
  textLabel()->setGeometry(caption);
}
