#include "screens/kit/WindowBackground.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace windowbackground {
// The faint lines as a tile that repeats exactly: lines `side` pixels (about 10 points)
// apart along the top, falling 10 pixels for every 7 to the left, over a tile 10 sides
// tall. A tiled brush is far quicker than long antialiased lines across a large window.
QImage lineTile(double ratio) {
  static QImage tile;
  if (!tile.isNull() && tile.devicePixelRatio() == ratio) return tile;
  const int side = std::max(2, static_cast<int>(std::lround(10 * ratio)));
  tile = QImage(side, 10 * side, QImage::Format_ARGB32_Premultiplied);
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 41), 2 * ratio));
  for (int line = -1; line <= 8; ++line) {
    const double top = line * side;
    painter.drawLine(QPointF(top, 0), QPointF(top - 7 * side, 10 * side));
  }
  painter.end();
  tile.setDevicePixelRatio(ratio);
  return tile;
}
}  // namespace windowbackground

void paintWindowBackground(QPainter& painter, const QRectF& area, double ratio) {
  QLinearGradient sky(area.topLeft(), area.bottomLeft());
  sky.setStops({{0, QColor(0xdf, 0xe4, 0xec)}, {0.55, QColor(0xc5, 0xcc, 0xd8)}, {1, QColor(0xa9, 0xb2, 0xc2)}});
  painter.fillRect(area, sky);
  painter.setBrushOrigin(area.topLeft());
  painter.fillRect(area, QBrush(windowbackground::lineTile(ratio)));
  QRadialGradient glow(QPointF(0.5, 0.05), 0.8);
  glow.setCoordinateMode(QGradient::ObjectBoundingMode);
  glow.setStops({{0, QColor(255, 255, 255, 115)}, {1, QColor(255, 255, 255, 0)}});
  painter.fillRect(area, glow);
}
