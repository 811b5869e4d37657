#include "screens/troublecodes/TroubleCodeCell.h"

#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/live/NightPalette.h"

TroubleCodeCell::TroubleCodeCell(QWidget* parent) : TableCell(CellStyle::Default, QStringLiteral("TroubleCodeCell"), parent) {
  setBackgroundColor(Qt::white);
  _manufacturerLabel = new Label(QString(), boldSystemFont(18), unitColor(0.2, 0.2, 0.2), contentView());
  _manufacturerLabel->setShadow(Qt::white, QPointF(0, 1));
  _codeSummaryLabel = new Label(QString(), systemFont(13), Qt::black, contentView());
  _codeSummaryLabel->setHighlightedTextColor(Qt::white);
  _codeSummaryLabel->setWordWrap(true);
  _codeSummaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  resize(320, kHeight);
}

void TroubleCodeCell::setNight(bool night) {
  const LivePalette& palette = livePalette(night);
  setBackgroundColor(palette.rowBackground);
  setSeparatorColor(palette.separator);
  _manufacturerLabel->setTextColor(palette.captionText);
  _manufacturerLabel->setShadow(night ? QColor(Qt::transparent) : QColor(Qt::white), QPointF(0, 1));
  _codeSummaryLabel->setTextColor(palette.text);
}

void TroubleCodeCell::layoutContent() {
  TableCell::layoutContent();
  int width = contentView()->width() - 30;
  _manufacturerLabel->setGeometry(15, 2, width, 25);
  _codeSummaryLabel->setGeometry(15, 27, width, 45);  // three lines of 13 points
}
