// The car list, root of the navigation stack: the cars, the settings rows, Quick
// Scan and the first-use walk-through. Its sync and car list download with the server
// are CarListServerFlow's; the list shows their progress.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "screens/carentry/AddCarViewController.h"
#include "screens/carlist/CarListServerFlow.h"
#include "screens/kit/TableScreen.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"

class ImageButton;

class RootViewController : public TableScreen,
                           public AddCarViewControllerDelegate,
                           private CarListServerFlow::Host {
  Q_OBJECT
 public:
  enum Section { CarSection, SettingsSection };
  enum SettingsRow { ConfigureScannerRow, AccountRow, AboutRow, DownloadCarsRow, SettingsRowCount };

  RootViewController();

  // Actions.
  void quickScan();
  void showHelpView();
  void syncCars() { _serverFlow->syncCars(); }
  void refreshCarList() { _serverFlow->downloadCarList(); }
  void pushDashboardView(const CarObjectPtr& car);
  void pushAddCarView();
  void pushScanToolSettingsView();
  void pushAboutView();
  void pushUserCredentialsView(bool startWithCreateAccount, bool firstUse);
  void processFirstUseState();
  void askForDeleteConfirmation();
  void didAddCar(const CarObjectPtr& car) override;

  const std::vector<CarObjectPtr>& carList() const { return _carList; }
  int firstuseState() const { return _firstuseState; }
  bool loadingCars() const { return _serverFlow->isDownloading(); }
  // A creation or upload is running.
  bool isSyncing() const { return _serverFlow->isSyncing(); }
  ImageButton* syncCarsButton() const { return _syncCarsButton; }
  ImageButton* quickScanButton() const { return _quickScanButton; }
  LoadingCell* loadingCell() const { return _loadingCell; }
  ActivityIndicatorHUD* activityHUD() const { return _activityHUD; }

  void setEditing(bool editing, bool animated) override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  qreal heightForRow(TableView& table, IndexPath path) override;
  QWidget* viewForHeader(TableView& table, int section) override;
  qreal heightForHeader(TableView& table, int section) override;
  QWidget* viewForFooter(TableView& table, int section) override;
  qreal heightForFooter(TableView& table, int section) override;
  bool willSelectRow(TableView& table, IndexPath path) override;
  void didSelectRow(TableView& table, IndexPath path) override;
  EditingStyle editingStyleForRow(TableView& table, IndexPath path) override;
  bool shouldIndentWhileEditing(TableView& table, IndexPath path) override;
  void commitEditing(TableView& table, EditingStyle style, IndexPath path) override;

 private:
  // What the server flow shows through the list.
  const std::vector<CarObjectPtr>& cars() const override { return _carList; }
  void appendCars(const std::vector<CarObjectPtr>& cars) override;
  void showBusy(const QString& message) override;
  void hideBusy() override;
  void askForAccount() override { pushUserCredentialsView(false, false); }
  void carsDidChange() override;
  void downloadDidStart() override;
  void downloadDidEnd() override;

  bool isAddCarRow(IndexPath path) const;
  bool isCarRow(IndexPath path) const;
  void showErrorMessage(const QString& message);
  void showNoCarsFound();
  void deleteCarAwaitingConfirmation();
  LoadingCell* ensureLoadingCell();
  TableCell* settingsCell(TableView& table, int row);
  TableCell* plainGreyCell(TableView& table, const QString& identifier, const QString& text);

  std::vector<CarObjectPtr> _carList;
  QPointer<MyCarsSectionHeaderView> _carListSectionHeaderView;
  QPointer<MyCarsSectionHeaderView> _settingsSectionHeaderView;
  QPointer<LoadingCell> _loadingCell;
  QPointer<QWidget> _syncCarsButtonView;
  ImageButton* _syncCarsButton = nullptr;
  ImageButton* _quickScanButton = nullptr;
  QPointer<ActivityIndicatorHUD> _activityHUD;
  CarObjectPtr _carToDelete;
  int _firstuseState = 0;
  // Last, so that it goes first: nothing it reports reaches a list that is partly gone.
  std::unique_ptr<CarListServerFlow> _serverFlow;
};
