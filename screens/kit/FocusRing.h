// The keyboard's focus ring over the window: a blue outline around the focused control
// (bar button, button, switch, field) while the keyboard is in use, so that Tab shows
// where it went. It follows the control as screens slide and tables scroll, and goes
// away at the next click or touch. Tables draw their own ring, on their current row.
#pragma once

#include <QPointer>
#include <QWidget>

class FocusRing : public QWidget {
  Q_OBJECT
 public:
  explicit FocusRing(QWidget* window);
  // The control the ring is around now, or none.
  QWidget* target() const { return isVisible() ? _target.data() : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow(QWidget* focus);
  void place();
  void watchChain(bool watch);

  QPointer<QWidget> _target;
  QList<QPointer<QWidget>> _chain;  // the target and its parents up to the window
  bool _keyboardInUse = false;
};
