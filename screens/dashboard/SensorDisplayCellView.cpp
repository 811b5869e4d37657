#include "screens/dashboard/SensorDisplayCellView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <exception>

#include "platform/qt/Translations.h"
#include "platform/Log.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageLayer.h"
#include "screens/live/ChartGeometry.h"
#include "screens/live/LineChartPainter.h"
#include "screens/live/NightPalette.h"
#include "sensors/Sensor.h"
#include "sensors/SensorMeasurement.h"

namespace {

const QColor kBlueGrey = QColor::fromRgbF(0.38039f, 0.45098f, 0.63922f);
constexpr std::initializer_list<double> kBandAlphas = {1.0, 0.7, 0.5, 0.3, 0.1};
constexpr QRectF kNeedleFrame(85, 25, 10, 25);
constexpr double kViewHeight = 130;

QString qText(const std::string& text) { return QString::fromStdString(text); }

// Drawing the rows of these PIDs shows nothing: they are bitmaps of supported PIDs and the
// lamp status, which the dashboard lists as plain rows.
bool drawsNothingFor(std::uint32_t pid) { return pid == 0x00 || pid == 0x01 || pid == 0x02; }

// A scale label wider than its box ("655.0k") is drawn smaller instead of over the ticks.
QFont scaleLabelFontFitting(const QString& text, double width) {
  double size = 11;  // whole points: the kit's fonts have pixel sizes
  const double natural = QFontMetricsF(boldSystemFont(size)).horizontalAdvance(text);
  if (natural > width) size = std::floor(size * width / natural);
  return boldSystemFont(size);
}

}  // namespace

SensorDisplayCellView::SensorDisplayCellView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(320, 130);
}

void SensorDisplayCellView::setSensor(std::shared_ptr<Sensor> sensor) {
  _sensor = std::move(sensor);
  update();
}

void SensorDisplayCellView::setUseMeasurement2(bool use) {
  _useMeasurement2 = use;
  update();
}

void SensorDisplayCellView::setUseMetric(bool metric) {
  _useMetric = metric;
  update();
}

void SensorDisplayCellView::setHighlighted(bool highlighted) {
  _highlighted = highlighted;
  setAttribute(Qt::WA_OpaquePaintEvent, !highlighted);
  update();
}

void SensorDisplayCellView::setNight(bool night) {
  if (_night == night) return;
  _night = night;
  if (_gaugeIndicatorLayer != nullptr) _gaugeIndicatorLayer->setImage(livePalette(night).needleImage);
  update();
}

void SensorDisplayCellView::setUnavailable(bool unavailable) {
  if (_unavailable == unavailable) return;
  _unavailable = unavailable;
  update();
}

void SensorDisplayCellView::setEditing(bool editing) {
  _editing = editing;
  update();
}

std::vector<QPointF> SensorDisplayCellView::chartPoints() const {
  if (!_sensor) return {};
  return chartPointsFor(SensorMeasurement(*_sensor, _useMeasurement2, _useMetric));
}

std::vector<QPointF> SensorDisplayCellView::chartPointsFor(const SensorMeasurement& measurement) const {
  ChartLayout layout{chartRect(), kViewHeight, chartRect().right(), kChartStep};
  return ::chartPoints(*_sensor, measurement, layout);
}

void SensorDisplayCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!_highlighted) painter.fillRect(rect(), livePalette(_night).rowBackground);
  if (_editing || !_sensor || drawsNothingFor(_sensor->pid())) return;

  SensorMeasurement measurement(*_sensor, _useMeasurement2, _useMetric);
  drawSensorTitle(painter, measurement);
  drawSensorValueCurrent(painter, measurement);
  drawSensorValueUnits(painter, measurement);
  if (_sensor->isAlphaValue()) return;
  drawTopGauge(painter, measurement);
  drawBottomLineChart(painter, measurement);
}

void SensorDisplayCellView::drawSensorTitle(QPainter& painter, const SensorMeasurement& measurement) {
  // The band fades downwards over its 20 points.
  painter.fillRect(QRectF(0, 0, width(), 20),
                   fadingGradient(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, 20), kBlueGrey, kBandAlphas));
  drawing::drawText(painter, QRectF(10, 0, 300, 20), qText(measurement.name()), boldSystemFont(13),
                    livePalette(_night).rowTitleText);
}

// Value and unit sit on one baseline near the bottom of their 35-point boxes.
static constexpr double kValueBaseline = 60 + 35 - 8;

constexpr QRectF kSensorRowValueBox(20, 60, 165, 35);

SensorDisplayCellView::ValueDrawing SensorDisplayCellView::valueDrawing(const SensorMeasurement& measurement) const {
  constexpr int kValuePoints = 30;
  constexpr int kStatusPoints = 22;  // a word about the value, not a value
  constexpr int kSmallestStatusPoints = 12;
  if (measurement.hasReply()) {
    QFont font = boldSystemFont(kValuePoints);
    QString text = qText(measurement.valueText());
    return {QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, kSensorRowValueBox.width()), font,
            livePalette(_night).text};
  }
  QString status = localized(_unavailable ? "Not available" : "Loading...");
  QFont font = boldSystemFont(kStatusPoints);
  for (int points = kStatusPoints;
       points > kSmallestStatusPoints && QFontMetricsF(font).horizontalAdvance(status) > kSensorRowValueBox.width();
       --points) {
    font = boldSystemFont(points - 1);
  }
  return {QFontMetricsF(font).elidedText(status, Qt::ElideRight, kSensorRowValueBox.width()), font,
          livePalette(_night).secondaryText};
}

QString SensorDisplayCellView::shownValueText() const {
  if (!_sensor) return {};
  return valueDrawing(SensorMeasurement(*_sensor, _useMeasurement2, _useMetric)).text;
}

void SensorDisplayCellView::drawSensorValueCurrent(QPainter& painter, const SensorMeasurement& measurement) {
  ValueDrawing value = valueDrawing(measurement);
  painter.setFont(value.font);
  painter.setPen(value.colour);
  QFontMetricsF metrics(value.font);
  painter.drawText(QPointF(kSensorRowValueBox.right() - metrics.horizontalAdvance(value.text), kValueBaseline), value.text);
}

void SensorDisplayCellView::drawSensorValueUnits(QPainter& painter, const SensorMeasurement& measurement) {
  OptionalText unit = measurement.unitText();
  if (!measurement.hasReply() || !unit || unit->empty()) return;
  painter.setFont(boldSystemFont(16));
  painter.setPen(livePalette(_night).secondaryText);
  QRectF box(187, 60, 65, 35);
  QFontMetricsF metrics(painter.font());
  painter.drawText(QPointF(box.left(), kValueBaseline), metrics.elidedText(qText(*unit), Qt::ElideRight, box.width()));
}

void SensorDisplayCellView::drawTopGauge(QPainter& painter, const SensorMeasurement& measurement) {
  OptionalText minLabel = measurement.minLabel();
  if (!minLabel) return;
  // Centred on the 30-point boxes at 50 and 250, with room for "16.4k" at bold 11.
  const QRectF minBox(43, 25, 44, 10), maxBox(243, 25, 44, 10);
  const LivePalette& palette = livePalette(_night);
  drawing::drawText(painter, minBox, qText(*minLabel), scaleLabelFontFitting(qText(*minLabel), minBox.width()),
                    palette.secondaryText, Qt::AlignCenter);
  if (OptionalText maxLabel = measurement.maxLabel()) {
    // Centred at 265, the label stays clear of the last tick (x = 245, 3 points wide) within 34 points.
    drawing::drawText(painter, maxBox, qText(*maxLabel), scaleLabelFontFitting(qText(*maxLabel), 34),
                      palette.secondaryText, Qt::AlignCenter);
  }

  // Seventeen ticks that grow from nothing at the left to 20 points at the right.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette.tick, 3));
  for (double x = 85; x <= 245; x = std::floor(x + 10)) {
    painter.drawLine(QPointF(x, 25), QPointF(x, 25 + (x - 85) / 160 * 20));
  }
  painter.restore();

  gaugeIndicator();
  if (!measurement.hasReply()) return;
  double target = gaugeXForValue(measurement.value(), gaugeRect(), measurement.minValue(), measurement.maxValue());
  LOG_DEBUG("layer.position.x=%0.1f ** layer.bounds.x=%0.1f", _needleX, 0.0);
  if (std::trunc(_needleX) != std::trunc(target)) animateGaugeIndicatorTo(target);
}

ImageLayer* SensorDisplayCellView::gaugeIndicator() {
  if (_gaugeIndicatorLayer == nullptr) {
    _gaugeIndicatorLayer = new ImageLayer(livePalette(_night).needleImage, this);
    _gaugeIndicatorLayer->setGeometry(kNeedleFrame.toRect());
    _gaugeIndicatorLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    _gaugeIndicatorLayer->show();
    _needleX = kNeedleFrame.center().x();
  }
  return _gaugeIndicatorLayer;
}

std::optional<double> SensorDisplayCellView::needlePositionX() const {
  if (_gaugeIndicatorLayer == nullptr) return std::nullopt;
  return _needleX;
}

void SensorDisplayCellView::animateGaugeIndicatorTo(double targetX) {
  LOG_DEBUG("layer.position.x = %0.1f ** toValue = %0.1f", _needleX, targetX);
  if (_needleX == targetX) return;
  _needleX = targetX;
  ++_needleAnimations;
  gaugeIndicator()->glideTo(QPointF(targetX - kNeedleFrame.width() / 2, kNeedleFrame.top()));
}

void SensorDisplayCellView::drawBottomLineChart(QPainter& painter, const SensorMeasurement& measurement) {
  try {
    std::vector<QPointF> points = chartPointsFor(measurement);
    if (points.empty()) {
      LOG_ERROR("Could not generate points for Measurement 1 (PID:%02X)", _sensor->pid());
      return;
    }
    const QColor line = livePalette(_night).chart;
    LineChartStyle style{line, fadingGradient(QPointF(165, 96), QPointF(165, 126), line, kBandAlphas), kViewHeight, true};
    paintLineChart(painter, points, style);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}
