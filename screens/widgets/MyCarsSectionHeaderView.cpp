#include "screens/widgets/MyCarsSectionHeaderView.h"

#include "platform/qt/Translations.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"

MyCarsSectionHeaderView::MyCarsSectionHeaderView(const QRect& frame, QWidget* parent)
    : QWidget(parent),
      _sectionTitleLabel(new Label(localized("My Cars"), boldSystemFont(18), unitColor(0.2, 0.2, 0.2), this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  _sectionTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _sectionTitleLabel->setShadow(QColor(255, 255, 255, 153), QPointF(0, 1));
  _sectionTitleLabel->setMinimumFontSize(14);
  setGeometry(frame);
  resizeEvent(nullptr);  // a hidden view gets its first resize event only when shown
}

void MyCarsSectionHeaderView::resizeEvent(QResizeEvent*) {
  _sectionTitleLabel->setGeometry(20, 10, width() - 20, height() - 4);
}
