#include "screens/kit/Drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include "screens/kit/Images.h"

namespace {
// The application font: DejaVu Sans on Debian, whatever sans serif otherwise.
QFont applicationFont(qreal points, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  // Pixel size in device-independent pixels is canvas points: the window's scale
  // does the rest.
  font.setPixelSize(qMax(1, qRound(points)));
  font.setBold(bold);
  return font;
}

QPointF unit(QPointF vector) {
  qreal length = std::hypot(vector.x(), vector.y());
  return length > 0 ? vector / length : QPointF();
}

qreal angleOnScreen(QPointF centre, QPointF point) {
  // Qt's arc angles turn counter-clockwise on screen, where y grows downwards.
  return qRadiansToDegrees(std::atan2(centre.y() - point.y(), point.x() - centre.x()));
}
}  // namespace

QFont systemFont(qreal points) { return applicationFont(points, false); }
QFont boldSystemFont(qreal points) { return applicationFont(points, true); }

QColor unitColor(qreal red, qreal green, qreal blue, qreal alpha) {
  return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                          static_cast<float>(alpha));
}

namespace drawing {

void addArcToPoint(QPainterPath& path, QPointF corner, QPointF towards, qreal radius) {
  QPointF start = path.currentPosition();
  QPointF in = unit(start - corner);
  QPointF out = unit(towards - corner);
  qreal cosine = std::clamp(in.x() * out.x() + in.y() * out.y(), -1.0, 1.0);
  qreal angle = std::acos(cosine);
  // Collinear points or no radius: the arc degenerates to a line to the corner.
  if (radius <= 0 || angle < 1e-6 || M_PI - angle < 1e-6) {
    path.lineTo(corner);
    return;
  }
  qreal tangent = radius / std::tan(angle / 2);
  QPointF first = corner + in * tangent;
  QPointF second = corner + out * tangent;
  QPointF centre = corner + unit(in + out) * (radius / std::sin(angle / 2));
  path.lineTo(first);
  qreal from = angleOnScreen(centre, first);
  qreal sweep = angleOnScreen(centre, second) - from;
  while (sweep > 180) sweep -= 360;
  while (sweep < -180) sweep += 360;
  path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), from, sweep);
}

QPainterPath roundedRectPath(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.moveTo(rect.left(), rect.center().y());
  addArcToPoint(path, rect.topLeft(), QPointF(rect.center().x(), rect.top()), radius);
  addArcToPoint(path, rect.topRight(), QPointF(rect.right(), rect.center().y()), radius);
  addArcToPoint(path, rect.bottomRight(), QPointF(rect.center().x(), rect.bottom()), radius);
  addArcToPoint(path, rect.bottomLeft(), QPointF(rect.left(), rect.center().y()), radius);
  path.closeSubpath();
  return path;
}

QLinearGradient linearGradient(QPointF start, QPointF end, const QGradientStops& stops) {
  QLinearGradient gradient(start, end);
  gradient.setStops(stops);
  gradient.setSpread(QGradient::PadSpread);
  return gradient;
}

QRadialGradient radialGradient(QPointF startCentre, qreal startRadius, QPointF endCentre, qreal endRadius,
                               const QGradientStops& stops) {
  // Qt's focal circle is the gradient's start, its centre circle the end.
  QRadialGradient gradient(endCentre, endRadius, startCentre, startRadius);
  gradient.setStops(stops);
  gradient.setSpread(QGradient::PadSpread);
  return gradient;
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment, Qt::TextElideMode elide) {
  QFontMetricsF metrics(font);
  painter.save();
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(rect, static_cast<int>(alignment), metrics.elidedText(text, elide, rect.width()));
  painter.restore();
}

void drawTextWithShadow(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& colour, const QColor& shadow, QPointF shadowOffset, Qt::Alignment alignment,
                        Qt::TextElideMode elide) {
  if (shadow.alpha() > 0) drawText(painter, rect.translated(shadowOffset), text, font, shadow, alignment, elide);
  drawText(painter, rect, text, font, colour, alignment, elide);
}

void drawImage(QPainter& painter, const QRectF& rect, const QString& imageName) {
  QPixmap image = imageNamed(imageName, rect.size().toSize());
  painter.drawPixmap(rect, image, QRectF(image.rect()));
}

void drawStretchableImage(QPainter& painter, const QRectF& rect, const QPixmap& image, int leftCap, int topCap) {
  if (image.isNull()) return;
  const qreal ratio = image.devicePixelRatio();
  const QSizeF size = image.deviceIndependentSize();
  // A stretchable image's caps: left and right are leftCap wide, the middle column
  // (one point in the source) stretches; the same for top and bottom.
  const qreal capX = leftCap > 0 ? std::min<qreal>(leftCap, (size.width() - 1 / ratio) / 2) : 0;
  const qreal capY = topCap > 0 ? std::min<qreal>(topCap, (size.height() - 1 / ratio) / 2) : 0;
  const qreal xs[] = {0, capX, size.width() - capX, size.width()};
  const qreal ys[] = {0, capY, size.height() - capY, size.height()};
  const qreal dxs[] = {rect.left(), rect.left() + capX, rect.right() - capX, rect.right()};
  const qreal dys[] = {rect.top(), rect.top() + capY, rect.bottom() - capY, rect.bottom()};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      QRectF source(xs[column] * ratio, ys[row] * ratio, (xs[column + 1] - xs[column]) * ratio,
                    (ys[row + 1] - ys[row]) * ratio);
      QRectF target(QPointF(dxs[column], dys[row]), QPointF(dxs[column + 1], dys[row + 1]));
      if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0) continue;
      painter.drawPixmap(target, image, source);
    }
  }
}

}  // namespace drawing
