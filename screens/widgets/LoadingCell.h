// The 75-point row with a grey spinner and a one-line text ("Loading...") shown
// while something is fetched or set up. Selecting it changes nothing.
#pragma once

#include "screens/kit/TableCell.h"

class Spinner;

class LoadingCell : public TableCell {
  Q_OBJECT
 public:
  static constexpr int kHeight = 75;
  explicit LoadingCell(QWidget* parent = nullptr);
  Label* loadingLabel() const { return _loadingLabel; }
  Spinner* activityIndicator() const { return _activityIndicator; }

 protected:
  void layoutContent() override;

 private:
  Label* _loadingLabel;
  Spinner* _activityIndicator;
};
