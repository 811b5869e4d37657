#include "screens/live/ChartGeometry.h"

#include <cmath>

#include "sensors/Sensor.h"
#include "sensors/SensorMeasurement.h"

double gaugeXForValue(double value, const QRectF& rect, double minValue, double maxValue) {
  double fraction = (minValue < 0 && maxValue > 0) ? (value - minValue) / (maxValue - minValue)
                                                   : std::fabs(value) / std::fabs(maxValue);
  return rect.x() + rect.width() * fraction;
}

double chartYForValue(double value, const QRectF& rect, double baseline, double minValue, double maxValue) {
  double span = maxValue < 0 ? std::fabs(maxValue) : std::fabs(minValue) + maxValue;
  return baseline - rect.height() * std::fabs(value) / span;
}

std::vector<QPointF> chartPoints(const Sensor& sensor, const SensorMeasurement& measurement,
                                 const ChartLayout& layout) {
  std::vector<QPointF> points;
  auto history = sensor.valueHistory();
  if (!history || !measurement.hasRange()) return points;
  double minValue = measurement.minValue();
  double maxValue = measurement.maxValue();
  points.reserve(history->size());
  double x = layout.firstX;
  for (auto record = history->rbegin(); record != history->rend(); ++record) {
    double value = measurement.valueInRecord(*record);
    points.emplace_back(x, chartYForValue(value, layout.rect, layout.baseline, minValue, maxValue));
    x -= layout.step;
  }
  return points;
}
