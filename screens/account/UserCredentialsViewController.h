// The account screen: the user name and password every server flow uses, or, in
// creation mode, a new account made on the server.
#pragma once

#include <QPointer>
#include <memory>

#include "screens/kit/Screen.h"
#include "screens/kit/TableSource.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "server/QMServerTransaction.h"

class ShortTextEntryCell;
class TableView;

class UserCredentialsViewController : public Screen, public TableSource {
  Q_OBJECT
 public:
  UserCredentialsViewController();
  ~UserCredentialsViewController() override;

  void setStartWithCreateAccount(bool start) { _startWithCreateAccount = start; }
  void setFirstUse(bool firstUse) { _firstUse = firstUse; }
  bool isCreatingAccount() const { return _creatingAccount; }
  bool isFirstUse() const { return _firstUse; }

  void saveAccount();
  void createNewAccount();
  void cancelCreateNewAccount();
  void hideKeyboard();
  void clearAllFields();

  TableView* tableView() const { return _tableView; }
  ShortTextEntryCell* usernameCell() const { return _usernameCell; }
  ShortTextEntryCell* passwordCell() const { return _passwordCell; }
  ShortTextEntryCell* verifyPasswordCell() const { return _verifyPasswordCell; }
  ShortTextEntryCell* emailCell() const { return _emailCell; }
  ActivityIndicatorHUD* activityHUD() const { return _activityHUD; }

  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  QWidget* viewForHeader(TableView& table, int section) override;
  qreal heightForHeader(TableView& table, int section) override;
  QWidget* viewForFooter(TableView& table, int section) override;
  qreal heightForFooter(TableView& table, int section) override;
  bool willSelectRow(TableView& table, IndexPath path) override;
  EditingStyle editingStyleForRow(TableView& table, IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TransactionEvents;
  void transactionWillSendRequest();
  void transactionDidFailWithError(const PlatformError& error);
  void transactionDidFinish(QMServerTransaction& transaction, const std::shared_ptr<QMServerResponse>& response);

  void showAccountValidationError(const QString& message);
  void showActivityHUD(const QString& message);
  void hideActivityHUD();
  void storeFields();
  void updateHeaderTitle();
  void creationFailed(int statusCode);

  TableView* _tableView;
  ShortTextEntryCell* _usernameCell;
  ShortTextEntryCell* _passwordCell;
  ShortTextEntryCell* _verifyPasswordCell;
  ShortTextEntryCell* _emailCell;
  QPointer<MyCarsSectionHeaderView> _sectionHeaderView;
  QPointer<QWidget> _footerView;
  QPointer<ActivityIndicatorHUD> _activityHUD;
  bool _creatingAccount = false;
  bool _startWithCreateAccount = false;
  bool _firstUse = false;

  std::shared_ptr<TransactionEvents> _events;  // the transaction's delegate; dies with the screen
  std::shared_ptr<QMServerTransaction> _transaction;
  std::shared_ptr<QMServerResponse> _currentResponse;
};
