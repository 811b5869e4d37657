#include "screens/live/LineChartPainter.h"

#include <QPainterPath>
#include <QPolygonF>

QLinearGradient fadingGradient(QPointF start, QPointF end, const QColor& color, std::initializer_list<double> alphas) {
  QLinearGradient gradient(start, end);
  double last = static_cast<double>(alphas.size() - 1);
  int index = 0;
  for (double alpha : alphas) {
    QColor stop = color;
    stop.setAlphaF(static_cast<float>(alpha));
    gradient.setColorAt(last > 0 ? index / last : 0.0, stop);
    ++index;
  }
  return gradient;
}

namespace {

constexpr double kFarAway = 1e6;  // well outside any view

// The gradient paints from its start to its end only, and before the start when asked:
// beyond those the area stays unpainted.
QRectF gradientBand(const LineChartStyle& style, double left, double right) {
  double top = style.fill.start().y();
  double bottom = style.fill.finalStop().y();
  if (style.fillBeforeStart) top = -kFarAway;
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

void paintLineChart(QPainter& painter, const std::vector<QPointF>& points, const LineChartStyle& style) {
  if (points.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  QPolygonF line(points.begin(), points.end());
  QPen pen(style.color, 3);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.drawPolyline(line);

  QPolygonF area;
  area << QPointF(points.front().x(), style.bottom) << line << QPointF(points.back().x(), style.bottom);
  QPainterPath areaPath;
  areaPath.addPolygon(area);
  areaPath.closeSubpath();
  QPainterPath band;
  band.addRect(gradientBand(style, areaPath.boundingRect().left(), areaPath.boundingRect().right()));
  painter.save();
  painter.setClipPath(areaPath.intersected(band), Qt::IntersectClip);
  painter.fillRect(areaPath.boundingRect(), style.fill);
  painter.restore();

  painter.setPen(Qt::NoPen);
  painter.setBrush(style.color);
  for (const QPointF& point : {points.front(), points.back()}) {
    painter.drawEllipse(QRectF(point.x() - 3.5, point.y() - 3.5, 6, 6));
  }
  painter.restore();
}
