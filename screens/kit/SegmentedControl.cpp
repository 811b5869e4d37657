#include "screens/kit/SegmentedControl.h"

#include <QPainter>

#include "screens/kit/Drawing.h"

namespace {
// A segment's click target; the control paints all segments.
class SegmentButton : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  void paintEvent(QPaintEvent*) override {}
};
}  // namespace

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent) : QWidget(parent), _titles(titles) {
  setFont(boldSystemFont(13));
  for (int index = 0; index < _titles.size(); ++index) {
    auto* segment = new SegmentButton(this);
    segment->setText(_titles[index]);
    segment->setAccessibleName(_titles[index]);
    segment->setCursor(Qt::PointingHandCursor);
    connect(segment, &QAbstractButton::clicked, this, [this, index] { setSelectedSegment(index); });
    connect(segment, &QAbstractButton::pressed, this, [this] { update(); });
    connect(segment, &QAbstractButton::released, this, [this] { update(); });
    _segments << segment;
  }
}

void SegmentedControl::setSelectedSegment(int index) {
  if (index < -1 || index >= numberOfSegments()) return;
  _selected = index;
  update();
  emit valueChanged(index);
}

void SegmentedControl::resizeEvent(QResizeEvent*) {
  const int count = std::max(1, numberOfSegments());
  for (int index = 0; index < _segments.size(); ++index) {
    int left = width() * index / count, right = width() * (index + 1) / count;
    _segments[index]->setGeometry(left, 0, right - left, height());
  }
}

void SegmentedControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape = drawing::roundedRectPath(outline, 5);
  painter.save();
  painter.setClipPath(shape);
  for (int index = 0; index < _segments.size(); ++index) {
    QRectF area(_segments[index]->geometry());
    QColor fill = index == _selected ? _tint.darker(150) : _tint;
    if (_segments[index]->isDown()) fill = fill.darker(120);
    painter.fillRect(area, drawing::linearGradient(area.topLeft(), area.bottomLeft(),
                                                   {{0, fill.lighter(130)}, {0.5, fill}, {1, fill.darker(110)}}));
    if (index > 0) {
      painter.setPen(QPen(_tint.darker(170), 1));
      painter.drawLine(area.topLeft(), area.bottomLeft());
    }
    drawing::drawTextWithShadow(painter, area.adjusted(4, 0, -4, 0), _titles[index], font(), Qt::white,
                                QColor(0, 0, 0, 110), {0, -1}, Qt::AlignCenter, Qt::ElideRight);
  }
  painter.restore();
  painter.setPen(QPen(_tint.darker(170), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}
