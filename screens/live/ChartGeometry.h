// Where values land on the row gauge, the bar gauge and the two line charts. All in points.
#pragma once

#include <QPointF>
#include <QRectF>
#include <vector>

class SensorMeasurement;
class Sensor;

// Ranges that cross zero scale from the minimum; any other scales |value| against |max|.
// Not limited to the rectangle: a value past the range lands outside and is clipped.
double gaugeXForValue(double value, const QRectF& rect, double minValue, double maxValue);

// Heights use |value| against |min| + max (or |max| for a range below zero), measured up
// from baseline: a negative value is drawn at the height of its absolute value.
double chartYForValue(double value, const QRectF& rect, double baseline, double minValue, double maxValue);

struct ChartLayout {
  QRectF rect;        // the chart rectangle
  double baseline;    // y of a zero value
  double firstX;      // x of the newest value
  double step;        // points between neighbouring values, leftwards
};

// One point per recorded value, newest first; none without history or without a range.
std::vector<QPointF> chartPoints(const Sensor& sensor, const SensorMeasurement& measurement,
                                 const ChartLayout& layout);
