// The gauge screen's graph of the sensor's recent values on a dark background, with the
// range's ends beside a vertical axis and a gloss over the top.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class Sensor;
class SensorMeasurement;

class RealTimeLineGraph : public QWidget {
 public:
  static constexpr double kAxisX = 40;
  static constexpr double kStep = 7.5;

  explicit RealTimeLineGraph(QWidget* parent = nullptr);

  void setSensor(std::shared_ptr<Sensor> sensor);
  const std::shared_ptr<Sensor>& sensor() const { return _sensor; }
  void setUseMeasurement2(bool use);
  void setUseMetric(bool metric);
  // Kept for the screen; not drawn.
  void setProtocolString(const QString& text) { _protocolString = text; }
  const QString& protocolString() const { return _protocolString; }

  // The chart area inside the bounds: right of the axis, below a 6-point margin.
  QRectF chartRect() const;
  std::vector<QPointF> chartPoints() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QPointF> chartPointsFor(const SensorMeasurement& measurement) const;
  void drawRangeLabels(QPainter& painter, const SensorMeasurement& measurement);
  void drawGloss(QPainter& painter);

  std::shared_ptr<Sensor> _sensor;
  bool _useMeasurement2 = false;
  bool _useMetric = true;
  QString _protocolString;
};
