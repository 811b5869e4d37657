// An on/off switch in a 94×35 area; toggled(bool) on every change by the user.
#pragma once

#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  bool isOn() const { return isChecked(); }
  void setOn(bool on) { setChecked(on); }
  QSize sizeHint() const override { return {94, 35}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
