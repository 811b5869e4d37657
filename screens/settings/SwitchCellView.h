// A form row with a caption and an on/off switch at its right (94×35, off at first).
#pragma once

#include "screens/kit/TableCell.h"

class ToggleSwitch;

class SwitchCellView : public TableCell {
  Q_OBJECT
 public:
  explicit SwitchCellView(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
  ToggleSwitch* switchControl() const { return _switchControl; }

 protected:
  void layoutContent() override;

 private:
  ToggleSwitch* _switchControl;
};
