#include "screens/kit/Spinner.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80;
}  // namespace

Spinner::Spinner(Style style, QWidget* parent) : QWidget(parent), _style(style), _timer(new QTimer(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const int side = sideForStyle(style);
  resize(side, side);
  _timer->setInterval(kStepMs);
  connect(_timer, &QTimer::timeout, this, [this] {
    _phase = (_phase + 1) % kSpokes;
    update();
  });
  QWidget::setVisible(!_hidesWhenStopped);
}

int Spinner::sideForStyle(Style style) { return style == Style::WhiteLarge ? 37 : 20; }

void Spinner::startAnimating() {
  _timer->start();
  show();
}

void Spinner::stopAnimating() {
  _timer->stop();
  if (_hidesWhenStopped) hide();
}

bool Spinner::isAnimating() const { return _timer->isActive(); }

void Spinner::setHidesWhenStopped(bool hides) {
  _hidesWhenStopped = hides;
  if (!isAnimating()) setVisible(!hides);
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height());
  const QColor ink = _style == Style::Gray ? QColor(110, 110, 110) : QColor(Qt::white);
  painter.translate(width() / 2.0, height() / 2.0);
  const qreal outer = side / 2, inner = side / 4.2;
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    // The spoke at the phase is the darkest; the ones behind it fade out.
    int age = (_phase - spoke + kSpokes) % kSpokes;
    QColor colour = ink;
    colour.setAlphaF(static_cast<float>(1.0 - 0.75 * age / (kSpokes - 1)));
    painter.setPen(QPen(colour, side / 10, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + side / 20));
    painter.rotate(360.0 / kSpokes);
  }
}
