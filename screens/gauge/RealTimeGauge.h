// The gauge screen's bar: an orange fill from the left edge to the value's place in the
// range, with the range's ends as labels, ticks and a gloss, inside a rounded outline.
#pragma once

#include <QWidget>

class RealTimeGauge : public QWidget {
 public:
  explicit RealTimeGauge(QWidget* parent = nullptr);

  void setMinRange(float value);
  float minRange() const { return _minRange; }
  void setMaxRange(float value);
  float maxRange() const { return _maxRange; }
  void setCurrentValue(float value);
  float currentValue() const { return _currentValue; }
  // Light labels and outline for the night look's dark panel.
  void setNight(bool night);
  // Where the bar ends, in the view's points.
  double barEndX() const;
  // The range labels as drawn (elided only when a label outgrows its box).
  QString shownMinLabel() const;
  QString shownMaxLabel() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF minLabelRect() const;
  QRectF maxLabelRect() const;

  float _minRange = 0;
  float _maxRange = 0;
  float _currentValue = 0;
  bool _night = false;
};
