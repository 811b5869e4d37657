// Moves a form's table up while a low field is edited, so the keyboard (on-screen
// keyboards of touch panels) does not cover it, and back down afterwards.
#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

class FormLift {
 public:
  static constexpr int kDurationMs = 500;

  explicit FormLift(QWidget* view) : _view(view) {}
  // Every raise is undone by one lower of the same points; the net offset is what shows.
  void raise(int points);
  void lower(int points);
  // How far the view is above its place now (points).
  int offset() const { return _offset; }
  // The place the screen lays the view out at, before the lift.
  void setRestingGeometry(const QRect& geometry);

 private:
  void moveTo(int y);

  QPointer<QWidget> _view;
  QPointer<QPropertyAnimation> _running;  // the move in flight, stopped by the next one
  QRect _resting;
  int _offset = 0;
};
