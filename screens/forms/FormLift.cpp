#include "screens/forms/FormLift.h"

#include "screens/kit/Animation.h"

void FormLift::raise(int points) {
  _offset += points;
  moveTo(_resting.y() - _offset);
}

void FormLift::lower(int points) {
  _offset -= points;
  moveTo(_resting.y() - _offset);
}

void FormLift::setRestingGeometry(const QRect& geometry) {
  _resting = geometry;
  if (_view) _view->setGeometry(geometry.translated(0, -_offset));
}

void FormLift::moveTo(int y) {
  if (!_view) return;
  QPoint target(_resting.x(), y);
  if (!animationsEnabled()) {
    _view->move(target);
    return;
  }
  if (_running) _running->stop();
  auto* animation = new QPropertyAnimation(_view, "pos", _view);
  _running = animation;
  animation->setDuration(kDurationMs);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setEndValue(target);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
