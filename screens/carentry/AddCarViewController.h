// The car entry form: nickname, year, make and model. A valid save hands a new car
// to the delegate and closes the form; the form itself stores nothing.
#pragma once

#include <QPointer>

#include "screens/forms/FormLift.h"
#include "screens/kit/Screen.h"
#include "screens/kit/TableSource.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "storage/CarObject.h"

class NumberPadDoneKey;
class ShortTextEntryCell;
class TableView;

class AddCarViewControllerDelegate {
 public:
  virtual ~AddCarViewControllerDelegate() = default;
  virtual void didAddCar(const CarObjectPtr& car) = 0;
};

class AddCarViewController : public Screen, public TableSource {
  Q_OBJECT
 public:
  // How far the form rises while make or model is edited.
  static constexpr int kLowFieldLift = 125;

  AddCarViewController();

  void setDelegate(AddCarViewControllerDelegate* delegate) { _delegate = delegate; }
  AddCarViewControllerDelegate* delegate() const { return _delegate; }

  void saveCar();
  void showCarValidationError(const QString& message);

  TableView* tableView() const { return _tableView; }
  ShortTextEntryCell* carNameCell() const { return _carNameCell; }
  ShortTextEntryCell* carYearCell() const { return _carYearCell; }
  ShortTextEntryCell* carMakeCell() const { return _carMakeCell; }
  ShortTextEntryCell* carModelCell() const { return _carModelCell; }
  NumberPadDoneKey* doneKey() const { return _doneKey; }
  int liftOffset() const { return _lift.offset(); }

  void viewDidAppear(bool animated) override;

  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  QWidget* viewForHeader(TableView& table, int section) override;
  qreal heightForHeader(TableView& table, int section) override;
  bool willSelectRow(TableView& table, IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void liftWhileEditing(ShortTextEntryCell* cell);

  TableView* _tableView;
  ShortTextEntryCell* _carNameCell;
  ShortTextEntryCell* _carYearCell;
  ShortTextEntryCell* _carMakeCell;
  ShortTextEntryCell* _carModelCell;
  NumberPadDoneKey* _doneKey;
  QPointer<MyCarsSectionHeaderView> _sectionHeaderView;
  AddCarViewControllerDelegate* _delegate = nullptr;  // not owned
  FormLift _lift;
};
