// The drawing of one parameter row of the dashboard (320 x 130 points): title band, value
// and unit, a small gauge whose needle glides to the value, and a chart of recent values.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class ImageLayer;
class Sensor;
class SensorMeasurement;

class SensorDisplayCellView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRectF gaugeRect() { return {85, 25, 160, 20}; }
  static constexpr QRectF chartRect() { return {50, 96, 230, 30}; }
  static constexpr double kChartStep = 230.0 / 32.0;

  explicit SensorDisplayCellView(QWidget* parent = nullptr);

  void setSensor(std::shared_ptr<Sensor> sensor);
  const std::shared_ptr<Sensor>& sensor() const { return _sensor; }
  void setUseMeasurement2(bool use);
  bool useMeasurement2() const { return _useMeasurement2; }
  void setUseMetric(bool metric);
  bool useMetric() const { return _useMetric; }
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return _highlighted; }
  void setEditing(bool editing);
  bool isEditing() const { return _editing; }
  // The night look: dark row, light type, a needle that shows on it.
  void setNight(bool night);
  bool isNight() const { return _night; }
  // The car refused the parameter or the adapter did not know it: "Not available" takes
  // the place of "Loading..." until a reply comes.
  void setUnavailable(bool unavailable);

  // The value text as drawn: a status text shrinks to fit its box, never cut; a value is
  // elided in the middle only when it outgrows the box.
  QString shownValueText() const;

  // The needle's centre x where it rests or glides to; none before the first gauge.
  std::optional<double> needlePositionX() const;
  // How many glides the needle has started.
  int needleAnimationCount() const { return _needleAnimations; }
  // The chart's points for the view's measurement, newest first.
  std::vector<QPointF> chartPoints() const;

  QSize sizeHint() const override { return {320, 130}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void drawSensorTitle(QPainter& painter, const SensorMeasurement& measurement);
  void drawSensorValueCurrent(QPainter& painter, const SensorMeasurement& measurement);
  struct ValueDrawing {
    QString text;
    QFont font;
    QColor colour;
  };
  ValueDrawing valueDrawing(const SensorMeasurement& measurement) const;
  void drawSensorValueUnits(QPainter& painter, const SensorMeasurement& measurement);
  void drawTopGauge(QPainter& painter, const SensorMeasurement& measurement);
  void drawBottomLineChart(QPainter& painter, const SensorMeasurement& measurement);
  std::vector<QPointF> chartPointsFor(const SensorMeasurement& measurement) const;
  void animateGaugeIndicatorTo(double targetX);
  ImageLayer* gaugeIndicator();

  std::shared_ptr<Sensor> _sensor;
  bool _highlighted = false;
  bool _editing = false;
  bool _useMeasurement2 = false;
  bool _useMetric = true;
  bool _unavailable = false;
  bool _night = false;
  ImageLayer* _gaugeIndicatorLayer = nullptr;  // a child: it moves without repainting the row
  double _needleX = 0;                         // the layer's position: its centre, at rest or gliding to
  int _needleAnimations = 0;
};
