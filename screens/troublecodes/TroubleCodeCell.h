// One explanation of a trouble code: the manufacturer in bold, the summary below it.
#pragma once

#include "screens/kit/TableCell.h"

class TroubleCodeCell : public TableCell {
  Q_OBJECT

 public:
  static constexpr int kHeight = 75;

  explicit TroubleCodeCell(QWidget* parent = nullptr);
  Label* manufacturerLabel() const { return _manufacturerLabel; }
  Label* codeSummaryLabel() const { return _codeSummaryLabel; }
  void setNight(bool night);

 protected:
  void layoutContent() override;

 private:
  Label* _manufacturerLabel;
  Label* _codeSummaryLabel;
};
