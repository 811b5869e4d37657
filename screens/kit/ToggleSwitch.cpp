#include "screens/kit/ToggleSwitch.h"

#include <QPainter>

#include "platform/qt/Translations.h"
#include "screens/kit/Drawing.h"

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  resize(sizeHint());
  connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The track fills the 94×35 area's height less a margin; the knob slides across.
  QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
  const qreal radius = track.height() / 2;
  QColor fill = isOn() ? QColor(250, 96, 12) : QColor(225, 225, 228);
  if (!isEnabled()) fill.setAlphaF(0.5f);
  painter.setPen(QPen(fill.darker(isOn() ? 125 : 140), 1));
  painter.setBrush(drawing::linearGradient(track.topLeft(), track.bottomLeft(), {{0, fill.darker(108)}, {1, fill.lighter(108)}}));
  painter.drawRoundedRect(track, radius, radius);
  const qreal knob = track.height() - 2;
  QRectF knobRect(isOn() ? track.right() - knob - 1 : track.left() + 1, track.top() + 1, knob, knob);
  QRectF label = isOn() ? QRectF(track.left(), track.top(), track.width() - knob, track.height())
                        : QRectF(track.left() + knob, track.top(), track.width() - knob, track.height());
  drawing::drawText(painter, label, isOn() ? localized("ON") : localized("OFF"), boldSystemFont(15),
                    isOn() ? QColor(Qt::white) : QColor(110, 110, 110), Qt::AlignCenter);
  painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
  painter.setBrush(drawing::linearGradient(knobRect.topLeft(), knobRect.bottomLeft(), {{0, Qt::white}, {1, QColor(228, 228, 228)}}));
  painter.drawEllipse(knobRect);
}
