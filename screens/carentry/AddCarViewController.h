// The car entry form: nickname, year, make and model, and the VIN, typed or read from the
// car ("Read from Car", which also fills the year and make the VIN names). A valid save
// hands a new car to the delegate and closes the form; the form itself stores nothing.
#pragma once

#include <QPointer>

#include "screens/carentry/VinFromCar.h"
#include "screens/kit/Screen.h"
#include "screens/kit/TableSource.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "storage/CarObject.h"

class NumberPadDoneKey;
class ShortTextEntryCell;
class TableCell;
class TableView;

class AddCarViewControllerDelegate {
 public:
  virtual ~AddCarViewControllerDelegate() = default;
  virtual void didAddCar(const CarObjectPtr& car) = 0;
};

class AddCarViewController : public Screen, public TableSource {
  Q_OBJECT
 public:
  enum Section { CarSection, VinSection };
  enum VinRow { VinFieldRow, ReadFromCarRow };

  AddCarViewController();

  void setDelegate(AddCarViewControllerDelegate* delegate) { _delegate = delegate; }
  AddCarViewControllerDelegate* delegate() const { return _delegate; }

  void saveCar();
  void showCarValidationError(const QString& message);
  // Reads the VIN through the adapter the settings name; the row below the VIN tells how it went.
  void readVinFromCar();
  // Tests point the reader at a tool of their own pacing.
  void setScanToolMaker(VinFromCar::ScanToolMaker maker) { _vinFromCar->setScanToolMaker(std::move(maker)); }

  TableView* tableView() const { return _tableView; }
  ShortTextEntryCell* carNameCell() const { return _carNameCell; }
  ShortTextEntryCell* carYearCell() const { return _carYearCell; }
  ShortTextEntryCell* carMakeCell() const { return _carMakeCell; }
  ShortTextEntryCell* carModelCell() const { return _carModelCell; }
  ShortTextEntryCell* carVinCell() const { return _carVinCell; }
  TableCell* readFromCarCell() const { return _readFromCarCell; }
  NumberPadDoneKey* doneKey() const { return _doneKey; }

  void viewDidAppear(bool animated) override;

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  QWidget* viewForHeader(TableView& table, int section) override;
  qreal heightForHeader(TableView& table, int section) override;
  bool willSelectRow(TableView& table, IndexPath path) override;
  void didSelectRow(TableView& table, IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void takeVinReading(const VinFromCar::Result& result);

  TableView* _tableView;
  ShortTextEntryCell* _carNameCell;
  ShortTextEntryCell* _carYearCell;
  ShortTextEntryCell* _carMakeCell;
  ShortTextEntryCell* _carModelCell;
  ShortTextEntryCell* _carVinCell;
  TableCell* _readFromCarCell;
  VinFromCar* _vinFromCar;
  NumberPadDoneKey* _doneKey;
  QPointer<MyCarsSectionHeaderView> _sectionHeaderView;
  AddCarViewControllerDelegate* _delegate = nullptr;  // not owned
};
