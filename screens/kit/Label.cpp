#include "screens/kit/Label.h"

#include <QFontMetricsF>
#include <QPainter>

#include "screens/kit/Drawing.h"

Label::Label(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

Label::Label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) : Label(parent) {
  setText(text);
  setFont(font);
  setTextColor(colour);
}

void Label::setTextColor(const QColor& colour) {
  _colour = colour;
  update();
}

void Label::setHighlighted(bool highlighted) {
  if (_highlighted == highlighted) return;
  _highlighted = highlighted;
  update();
}

void Label::setShadow(const QColor& colour, QPointF offset) {
  _shadow = colour;
  _shadowOffset = offset;
  update();
}

QFont Label::drawnFont() const {
  QFont shown = font();
  const qreal width = contentsRect().width();
  while (_minimumPoints > 0 && shown.pixelSize() > _minimumPoints &&
         QFontMetricsF(shown).horizontalAdvance(text()) > width) {
    shown.setPixelSize(shown.pixelSize() - 1);
  }
  return shown;
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QColor colour = _highlighted ? _highlightedColour : _colour;
  const QRectF area = contentsRect();
  if (wordWrap()) {
    painter.setFont(font());
    const int flags = static_cast<int>(alignment()) | Qt::TextWordWrap;
    // A highlighted label drops its shadow, as the rows' labels do.
    if (_shadow.isValid() && _shadow.alpha() > 0 && !_highlighted) {
      painter.setPen(_shadow);
      painter.drawText(area.translated(_shadowOffset), flags, text());
    }
    painter.setPen(colour);
    painter.drawText(area, flags, text());
    return;
  }
  QColor shadow = _highlighted || !_shadow.isValid() ? QColor(Qt::transparent) : _shadow;
  drawing::drawTextWithShadow(painter, area, text(), drawnFont(), colour, shadow, _shadowOffset, alignment(), _elide);
}
