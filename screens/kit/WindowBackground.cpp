#include "screens/kit/WindowBackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

QPixmap renderWindowBackground(QSize points, qreal ratio) {
  QPixmap pixmap((QSizeF(points) * ratio).toSize());
  pixmap.setDevicePixelRatio(ratio);
  const QRectF area(QPointF(0, 0), QSizeF(points));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(area.topLeft(), area.bottomLeft());
  sky.setStops({{0, QColor(0xdf, 0xe4, 0xec)}, {0.55, QColor(0xc5, 0xcc, 0xd8)}, {1, QColor(0xa9, 0xb2, 0xc2)}});
  painter.fillRect(area, sky);
  // Lines 10 points apart along the top, falling 480 points over 336 to the left.
  painter.setPen(QPen(QColor(255, 255, 255, 41), 2));
  const qreal run = area.height() * 336.0 / 480.0;
  for (qreal x = 0; x <= area.width() + run; x += 10) painter.drawLine(QPointF(x, 0), QPointF(x - run, area.height()));
  QRadialGradient glow(QPointF(0.5, 0.05), 0.8);
  glow.setCoordinateMode(QGradient::ObjectBoundingMode);
  glow.setStops({{0, QColor(255, 255, 255, 115)}, {1, QColor(255, 255, 255, 0)}});
  painter.fillRect(area, glow);
  return pixmap;
}
