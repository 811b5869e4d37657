// The table row of one car: a CarCellView filling the row, with the row's
// properties and highlighting passed straight to it.
#pragma once

#include "screens/kit/TableCell.h"
#include "storage/CarObject.h"

class CarCellView;

class CarCell : public TableCell {
  Q_OBJECT
 public:
  static constexpr const char* kReuseIdentifier = "CarCell";
  static constexpr int kHeight = 75;

  explicit CarCell(QWidget* parent = nullptr);

  void setCar(CarObjectPtr car);
  void setSynchronized(bool synchronized);
  void setSynchronizing(bool synchronizing);
  void setActivityText(const QString& text);
  void setHighlighted(bool highlighted) override;
  void setEditing(bool editing, EditingStyle style, bool indent) override;

  CarCellView* carView() const { return _view; }

 protected:
  void layoutContent() override;

 private:
  CarCellView* _view;
};
