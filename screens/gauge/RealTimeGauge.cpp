#include "screens/gauge/RealTimeGauge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "screens/kit/Drawing.h"
#include "screens/live/ChartGeometry.h"
#include "screens/live/LineChartPainter.h"

namespace {

const QColor kOutline = QColor::fromRgbF(0.3f, 0.3f, 0.3f);
const QColor kBar = QColor::fromRgbF(0.98039f, 0.37647f, 0.04706f);
const QColor kScaleText = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.7f);
const QColor kNightScaleText = QColor::fromRgbF(0.9f, 0.92f, 0.95f, 0.8f);
const QColor kNightOutline = QColor::fromRgbF(0.45f, 0.48f, 0.55f);
constexpr std::initializer_list<double> kBarGlossAlphas = {0.7, 0.5, 0.3, 0.1};
constexpr std::initializer_list<double> kNightBarGlossAlphas = {0.25, 0.15, 0.08, 0.03};  // faint on the dark panel
const QColor kTick = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.5f);

QString rangeLabel(float value) { return QString::asprintf("%.0f", static_cast<double>(value)); }

QFont rangeLabelFont() { return boldSystemFont(11); }

// Room for "-100" and "16000" at bold 11.
constexpr double kRangeLabelWidth = 40;

QString gaugeLabelElided(const QString& text, const QRectF& box) {
  return QFontMetricsF(rangeLabelFont()).elidedText(text, Qt::ElideMiddle, box.width());
}

}  // namespace

RealTimeGauge::RealTimeGauge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void RealTimeGauge::setNight(bool night) {
  _night = night;
  update();
}

void RealTimeGauge::setMinRange(float value) {
  _minRange = value;
  update();
}

void RealTimeGauge::setMaxRange(float value) {
  _maxRange = value;
  update();
}

void RealTimeGauge::setCurrentValue(float value) {
  _currentValue = value;
  update();
}

QRectF RealTimeGauge::minLabelRect() const {
  return QRectF(2, QRectF(rect()).center().y() - 5, kRangeLabelWidth, 10);
}

QRectF RealTimeGauge::maxLabelRect() const {
  return QRectF(width() - kRangeLabelWidth - 2, QRectF(rect()).center().y() - 5, kRangeLabelWidth, 10);
}

QString RealTimeGauge::shownMinLabel() const { return gaugeLabelElided(rangeLabel(_minRange), minLabelRect()); }
QString RealTimeGauge::shownMaxLabel() const { return gaugeLabelElided(rangeLabel(_maxRange), maxLabelRect()); }

double RealTimeGauge::barEndX() const { return gaugeXForValue(_currentValue, QRectF(rect()), _minRange, _maxRange); }

void RealTimeGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF bounds(rect());
  QPainterPath outline;
  outline.addRoundedRect(bounds, 10, 10);
  painter.setPen(QPen(_night ? kNightOutline : kOutline, _night ? 1 : 0.5));
  painter.drawPath(outline);
  painter.setClipPath(outline);

  double barEnd = barEndX();
  if (barEnd > bounds.left()) painter.fillRect(QRectF(QPointF(bounds.left(), bounds.top()), QPointF(barEnd, bounds.bottom())), kBar);

  const QColor scaleText = _night ? kNightScaleText : kScaleText;
  drawing::drawText(painter, minLabelRect(), shownMinLabel(), rangeLabelFont(), scaleText,
                    Qt::AlignLeft | Qt::AlignVCenter);
  drawing::drawText(painter, maxLabelRect(), shownMaxLabel(), rangeLabelFont(), scaleText,
                    Qt::AlignRight | Qt::AlignVCenter);

  painter.setPen(QPen(kTick, 2));
  double step = bounds.right() / 10;
  for (double x = std::floor(bounds.left() + step); x < bounds.right(); x = std::floor(x + step)) {
    painter.drawLine(QPointF(x, bounds.top()), QPointF(x, bounds.bottom()));
  }

  double half = bounds.height() / 2;
  painter.fillRect(QRectF(bounds.left(), bounds.top(), bounds.width(), half),
                   fadingGradient(QPointF(bounds.width() / 2, 0), QPointF(bounds.width() / 2, half), Qt::white,
                                  _night ? kNightBarGlossAlphas : kBarGlossAlphas));
}
