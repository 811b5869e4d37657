#include "screens/gauge/RealTimeLineGraph.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

#include "platform/Log.h"
#include "screens/kit/Drawing.h"
#include "screens/live/ChartGeometry.h"
#include "screens/live/LineChartPainter.h"
#include "sensors/Sensor.h"
#include "sensors/SensorMeasurement.h"

namespace {

constexpr std::initializer_list<double> kGlossAlphas = {0.7, 0.5, 0.3, 0.1};

QColor whiteAt(double alpha) {
  QColor colour(Qt::white);
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

}  // namespace

RealTimeLineGraph::RealTimeLineGraph(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void RealTimeLineGraph::setSensor(std::shared_ptr<Sensor> sensor) {
  _sensor = std::move(sensor);
  update();
}

void RealTimeLineGraph::setUseMeasurement2(bool use) {
  _useMeasurement2 = use;
  update();
}

void RealTimeLineGraph::setUseMetric(bool metric) {
  _useMetric = metric;
  update();
}

QRectF RealTimeLineGraph::chartRect() const {
  QRectF bounds(rect());
  return {bounds.x() + kAxisX, bounds.y() + 6, bounds.width() - kAxisX, bounds.height() - 6};
}

std::vector<QPointF> RealTimeLineGraph::chartPoints() const {
  if (!_sensor) return {};
  return chartPointsFor(SensorMeasurement(*_sensor, _useMeasurement2, _useMetric));
}

std::vector<QPointF> RealTimeLineGraph::chartPointsFor(const SensorMeasurement& measurement) const {
  QRectF chart = chartRect();
  ChartLayout layout{chart, static_cast<double>(height()), chart.right() - kStep, kStep};
  return ::chartPoints(*_sensor, measurement, layout);
}

void RealTimeLineGraph::paintEvent(QPaintEvent*) {
  if (!_sensor || _sensor->isAlphaValue()) return;
  std::uint32_t pid = _sensor->pid();
  if (pid == 0x00 || pid == 0x01 || pid == 0x02) return;

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF bounds(rect());
  drawing::drawImage(painter, bounds, QStringLiteral("LineChartBackground.png"));
  QPen axis(whiteAt(0.6), 1);
  axis.setJoinStyle(Qt::RoundJoin);
  painter.setPen(axis);
  painter.drawLine(QPointF(kAxisX, bounds.top() + 3), QPointF(kAxisX, bounds.bottom() - 2));

  SensorMeasurement measurement(*_sensor, _useMeasurement2, _useMetric);
  drawRangeLabels(painter, measurement);

  std::vector<QPointF> points = chartPointsFor(measurement);
  if (points.empty()) {
    LOG_ERROR("Could not generate points for Measurement 1 (PID:%02X)", pid);
  } else {
    QRectF chart = chartRect();
    QPointF top(chart.center().x(), chart.top());
    QPointF bottom(chart.center().x(), chart.bottom());
    paintLineChart(painter, points,
                   LineChartStyle{Qt::white, fadingGradient(top, bottom, Qt::white, {0.7, 0.5, 0.3, 0.1, 0.0}),
                                  bounds.bottom(), false});
  }
  drawGloss(painter);
}

void RealTimeLineGraph::drawRangeLabels(QPainter& painter, const SensorMeasurement& measurement) {
  QFont font = systemFont(11);
  QRectF bounds(rect());
  if (OptionalText label = measurement.minLabel()) {
    drawing::drawText(painter, QRectF(bounds.left() + 2, bounds.bottom() - 20, 36, 10), QString::fromStdString(*label),
                      font, Qt::white, Qt::AlignCenter);
  }
  if (OptionalText label = measurement.maxLabel()) {
    drawing::drawText(painter, QRectF(bounds.left() + 2, bounds.top() + 2, 36, 10), QString::fromStdString(*label),
                      font, Qt::white, Qt::AlignCenter);
  }
}

// A radial light from far above the graph: painted inside its outer circle only, and also
// inside the inner one (which lies above the view).
void RealTimeLineGraph::drawGloss(QPainter& painter) {
  QRectF bounds(rect());
  // Drawn for a 300-point graph; a wider one widens the light with it.
  const double spread = std::max(1.0, bounds.width() / 300);
  QPointF start(bounds.center().x(), bounds.top() - 200 * spread);
  QPointF end(bounds.center().x(), bounds.top() - 145 * spread);
  const double startRadius = 150 * spread;
  const double endRadius = 225 * spread;
  QRadialGradient gradient(end, endRadius, start, startRadius);
  double index = 0;
  for (double alpha : kGlossAlphas) gradient.setColorAt(index++ / 3.0, whiteAt(alpha));

  QPainterPath rounded;
  rounded.addRoundedRect(bounds, 10, 10);
  QPainterPath light;
  light.addEllipse(end, endRadius, endRadius);
  painter.save();
  painter.setClipPath(rounded.intersected(light));
  painter.fillRect(bounds, gradient);
  painter.restore();
}
