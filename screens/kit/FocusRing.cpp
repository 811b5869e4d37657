#include "screens/kit/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {
const QColor kFocusRingColour(5, 140, 245);  // the table rows' ring
constexpr int kFocusRingOutset = 2;
}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (!_keyboardInUse) {
        _keyboardInUse = true;
        follow(QApplication::focusWidget());
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
      if (_keyboardInUse) {
        _keyboardInUse = false;
        follow(QApplication::focusWidget());
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (_chain.contains(qobject_cast<QWidget*>(watched))) place();
      break;
    default:
      break;
  }
  return false;
}

void FocusRing::follow(QWidget* focus) {
  QWidget* window = parentWidget();
  // Tables ring their current row themselves.
  const bool ringed = focus && window->isAncestorOf(focus) && !qobject_cast<QAbstractScrollArea*>(focus);
  QWidget* target = ringed ? focus : nullptr;
  if (target != _target) {
    _chain.clear();
    _target = target;
    for (QWidget* link = target; link && link != window; link = link->parentWidget()) _chain << link;
  }
  place();
}

void FocusRing::place() {
  QWidget* window = parentWidget();
  if (!_keyboardInUse || !_target || !_target->isVisible()) {
    hide();
    return;
  }
  const QRect around(_target->mapTo(window, QPoint(0, 0)), _target->size());
  setGeometry(around.adjusted(-kFocusRingOutset, -kFocusRingOutset, kFocusRingOutset, kFocusRingOutset));
  show();
  raise();
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kFocusRingColour, 2));
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}
