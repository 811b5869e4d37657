// The car list, root of the navigation stack: the cars, the settings rows, Quick
// Scan, the first-use walk-through and the manual sync with the server (cars the
// server does not know are created first, then every car's replies are uploaded).
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "screens/carentry/AddCarViewController.h"
#include "screens/kit/TableScreen.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "server/QMBulkCarCreator.h"
#include "server/QMBulkResponseUploader.h"
#include "server/QMServerTransaction.h"

class ImageButton;

class RootViewController : public TableScreen, public AddCarViewControllerDelegate {
  Q_OBJECT
 public:
  enum Section { CarSection, SettingsSection };
  enum SettingsRow { ConfigureScannerRow, AccountRow, AboutRow, DownloadCarsRow, SettingsRowCount };

  RootViewController();
  ~RootViewController() override;

  // Actions.
  void quickScan();
  void showHelpView();
  void syncCars();
  void syncCarData();
  void refreshCarList();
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
  bool loadingCars() const { return _loadingCars; }
  // A creation or upload is running.
  bool isSyncing() const { return _creator || _uploader; }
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
  class ServerEvents;
  friend class ServerEvents;

  // Creator callbacks.
  void creationDidStart();
  void carCreatorDidFinishCars(const std::vector<CarObjectPtr>& cars);
  void carCreatorDidFailForCars(const std::vector<CarObjectPtr>& cars);
  void creationDidFinish();
  void creationDidCancel();
  void creationDidFail();
  // Uploader callbacks.
  void responseUploadDidStart();
  void responseUploaderDidStartCarUpload(const CarObjectPtr& car, std::uint32_t totalResponses);
  void responseUploaderDidFinishCarUpload(const CarObjectPtr& car, const std::filesystem::path& path);
  void responseUploaderDidFailCarUpload(const CarObjectPtr& car);
  void responseUploaderDidFinishCar(const CarObjectPtr& car);
  void responseUploadDidFinish();
  void responseUploadDidCancel();
  void responseUploadDidFail();
  // Car list download callbacks.
  void transactionDidFinish(const std::shared_ptr<QMServerResponse>& response);
  void transactionDidFailWithError(const PlatformError& error);

  bool isAddCarRow(IndexPath path) const;
  bool isCarRow(IndexPath path) const;
  void showInfoMessage(const QString& message);
  void showErrorMessage(const QString& message);
  void showNSErrorAlert(const PlatformError& error);
  void showActivityHUD(const QString& message);
  void hideActivityHUD();
  void endCarListDownload();
  void addDownloadedCars(const std::vector<CarObjectPtr>& cars);
  bool hasAccount() const;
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
  bool _loadingCars = false;

  std::shared_ptr<ServerEvents> _events;  // the delegate of creator, uploader and transaction
  std::shared_ptr<QMBulkCarCreator> _creator;
  std::shared_ptr<QMBulkResponseUploader> _uploader;
  std::shared_ptr<QMServerTransaction> _transaction;
  std::shared_ptr<QMServerResponse> _currentResponse;
};
