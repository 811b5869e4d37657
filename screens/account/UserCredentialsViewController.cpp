#include "screens/account/UserCredentialsViewController.h"

#include "app/Alerts.h"
#include "app/AppInfo.h"
#include "platform/Localization.h"
#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/Translations.h"
#include "screens/forms/FieldAboveKeyboard.h"
#include "screens/forms/FormRows.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/TextField.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "server/QMAccount.h"

namespace {

constexpr int kStatusConflict = 409;
constexpr int kFooterHeight = 80;  // four lines of the notice at 13 points

const char* kNetworkAlertMessage =
    "The iPhone cannot be connected to two networks simultaneously.  Please ensure you are not currently connected to "
    "the Wireless Scanner and you have a wireless network connection before proceeding.";

std::string textOf(const ShortTextEntryCell* cell) { return cell->textField()->text().toStdString(); }

QString successMessage() {
  return localized("That was easy! You now have an account on ") + QString::fromStdString(appinfo::websiteName()) +
         localized(" and you will receive an email shortly with more information.");
}

}  // namespace

// The transaction holds its delegate weakly; this forwards to the screen while it lives.
class UserCredentialsViewController::TransactionEvents : public QMServerTransactionDelegate {
 public:
  explicit TransactionEvents(UserCredentialsViewController* screen) : _screen(screen) {}
  void transactionWillSendRequest(QMServerTransaction&, const HttpRequest&) override {
    if (_screen) _screen->transactionWillSendRequest();
  }
  void transactionDidFinishResponse(QMServerTransaction& transaction,
                                    const std::shared_ptr<QMServerResponse>& response) override {
    if (_screen) _screen->transactionDidFinish(transaction, response);
  }
  void transactionDidFailWithError(QMServerTransaction&, const PlatformError& error) override {
    if (_screen) _screen->transactionDidFailWithError(error);
  }

 private:
  QPointer<UserCredentialsViewController> _screen;
};

UserCredentialsViewController::UserCredentialsViewController()
    : _tableView(new TableView(TableStyle::Grouped, this)),
      _usernameCell(makeFormRow("IPAddressCell", "Username", "Username")),
      _passwordCell(makeFormRow("PasswordCell", "Password", "Password")),
      _verifyPasswordCell(makeFormRow("VerifyPasswordCell", "Verify Pass", "Password")),
      _emailCell(makeFormRow("EmailAddressCell", "Email", "me@mail.org")),
      _events(std::make_shared<TransactionEvents>(this)) {
  setTitle(localized("Account"));
  // Save takes the place of the back button.
  setLeftBarItem(BarItem::system(BarItem::Kind::Save, [this] { saveAccount(); }));
  setRightBarItem(BarItem::system(BarItem::Kind::Add, [this] { createNewAccount(); }));
  for (auto* cell : {_usernameCell, _passwordCell, _verifyPasswordCell, _emailCell}) {
    cell->setParent(this);  // kept until the table adopts them
    cell->hide();
    cell->textField()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  }
  _passwordCell->textField()->setSecureTextEntry(true);
  _verifyPasswordCell->textField()->setSecureTextEntry(true);
  _emailCell->textField()->setKeyboard(TextField::Keyboard::EmailAddress);
  _tableView->setBackgroundColor(Qt::transparent);
  _tableView->setSource(this);
  new FieldAboveKeyboard(_tableView);
}

// Nothing the transaction reports may reach a screen that is gone.
UserCredentialsViewController::~UserCredentialsViewController() {
  if (_transaction) _transaction->cancel();
}

void UserCredentialsViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  _tableView->setGeometry(rect());
}

int UserCredentialsViewController::numberOfRows(TableView&, int) { return _creatingAccount ? 4 : 2; }

TableCell* UserCredentialsViewController::cellForRow(TableView&, IndexPath path) {
  auto& settings = SettingsManager::defaultManager();
  switch (path.row) {
    case 0:
      _usernameCell->textField()->setText(QString::fromStdString(settings.username().value_or("")));
      return _usernameCell;
    case 1:
      _passwordCell->textField()->setText(QString::fromStdString(settings.password().value_or("")));
      return _passwordCell;
    case 2:
      return _verifyPasswordCell;
    default:
      return _emailCell;
  }
}

QWidget* UserCredentialsViewController::viewForHeader(TableView&, int) {
  if (!_sectionHeaderView) _sectionHeaderView = new MyCarsSectionHeaderView(QRect(0, 0, 320, 40));
  updateHeaderTitle();
  return _sectionHeaderView;
}

qreal UserCredentialsViewController::heightForHeader(TableView& table, int section) {
  return viewForHeader(table, section)->height();
}

QWidget* UserCredentialsViewController::viewForFooter(TableView&, int) {
  if (!_footerView) {
    _footerView = new QWidget;
    auto* text = new Label(localized("We will never share your personal information with anyone, and your credentials "
                                     "will always be encrypted when sent to QUENMARSH"),
                           systemFont(13), unitColor(0.3, 0.3, 0.3), _footerView);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setGeometry(20, 6, 280, kFooterHeight - 6);
  }
  return _footerView;
}

qreal UserCredentialsViewController::heightForFooter(TableView&, int) { return kFooterHeight; }

bool UserCredentialsViewController::willSelectRow(TableView&, IndexPath) { return false; }

EditingStyle UserCredentialsViewController::editingStyleForRow(TableView&, IndexPath) { return EditingStyle::None; }

void UserCredentialsViewController::updateHeaderTitle() {
  if (!_sectionHeaderView) return;
  _sectionHeaderView->sectionTitleLabel()->setText(
      localized(_creatingAccount ? "Create New Account" : "Enter Account Information"));
}

void UserCredentialsViewController::viewDidAppear(bool) {
  if (!_startWithCreateAccount) return;
  _startWithCreateAccount = false;
  createNewAccount();
}

// Leaving creation mode by any way but a created account keeps the stored account.
void UserCredentialsViewController::viewWillDisappear(bool) {
  if (!_creatingAccount) storeFields();
}

void UserCredentialsViewController::storeFields() {
  auto& settings = SettingsManager::defaultManager();
  settings.setUsername(textOf(_usernameCell));
  settings.setPassword(textOf(_passwordCell));
}

void UserCredentialsViewController::createNewAccount() {
  if (_creatingAccount) return;
  _creatingAccount = true;
  setRightBarItem(BarItem::system(BarItem::Kind::Cancel, [this] { cancelCreateNewAccount(); }));
  _tableView->beginUpdates();
  _tableView->insertRows({{0, 2}, {0, 3}}, RowAnimation::Top);
  _tableView->endUpdates();
  updateHeaderTitle();
  if (_firstUse) {
    showDismissAlert(this, localized("Welcome to Drivanta"),
                     localized("Hello, this appears to be the first time we've met.  Thanks for downloading Drivanta, "
                               "you certainly have good taste! Please take a few moments to create an account so we "
                               "can help you monitor your car's health."));
  }
}

void UserCredentialsViewController::cancelCreateNewAccount() {
  if (!_creatingAccount) return;
  _creatingAccount = false;
  setRightBarItem(BarItem::system(BarItem::Kind::Add, [this] { createNewAccount(); }));
  _tableView->beginUpdates();
  _tableView->deleteRows({{0, 2}, {0, 3}}, RowAnimation::Top);
  _tableView->endUpdates();
  updateHeaderTitle();
  if (_firstUse) {
    showDismissAlert(this, localized("Cancelled"),
                     localized("We're sorry to see you cancel, but you can return to this screen anytime to create a "
                               "QUENMARSH account."));
  }
}

void UserCredentialsViewController::hideKeyboard() {
  for (auto* cell : {_usernameCell, _passwordCell, _verifyPasswordCell, _emailCell}) cell->textField()->clearFocus();
}

void UserCredentialsViewController::clearAllFields() {
  for (auto* cell : {_usernameCell, _passwordCell, _verifyPasswordCell, _emailCell}) cell->textField()->clear();
}

void UserCredentialsViewController::saveAccount() {
  if (!_creatingAccount) {
    storeFields();
    if (navigationController()) navigationController()->popScreen(true);
    return;
  }
  hideKeyboard();
  for (auto* cell : {_usernameCell, _passwordCell, _verifyPasswordCell, _emailCell}) {
    if (cell->textField()->text().isEmpty()) {
      showAccountValidationError(localized("All fields must be completed to create a new account"));
      return;
    }
  }
  // Exact comparison: passwords that differ only in letter case differ.
  if (_passwordCell->textField()->text() != _verifyPasswordCell->textField()->text()) {
    showAccountValidationError(localized("Your passwords do not match, please re-enter your password."));
    _passwordCell->textField()->clear();
    _verifyPasswordCell->textField()->clear();
    _passwordCell->textField()->setFocus();
    return;
  }
  try {
    auto account = QMAccount::accountWithUsernamePasswordEmailAddress(textOf(_usernameCell), textOf(_passwordCell),
                                                                      textOf(_emailCell));
    auto request = std::make_unique<QMServerRequest>(std::nullopt, std::nullopt);
    request->setRequestCreateAccount(*account);
    showActivityHUD(localized("Creating Account"));
    if (_transaction) _transaction->cancel();
    _transaction = QMServerTransaction::initWithRequestDelegate(std::move(request), _events);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    hideActivityHUD();
    Alerts::showErrorMessage(localizedString("Cannot communicate with the Quenmarsh server, please try again later"));
  }
}

void UserCredentialsViewController::transactionWillSendRequest() { LOG_INFO("Starting Request"); }

void UserCredentialsViewController::transactionDidFailWithError(const PlatformError& error) {
  LOG_NSERROR(error.code, error.domain, error.localizedDescription);
  // Whatever the platform said, the likely cause is the adapter's network.
  Alerts::showNSErrorAlert(PlatformError{error.code, error.domain, localizedString(kNetworkAlertMessage)});
  hideActivityHUD();
}

void UserCredentialsViewController::transactionDidFinish(QMServerTransaction& transaction,
                                                         const std::shared_ptr<QMServerResponse>& response) {
  hideActivityHUD();
  _currentResponse = response;
  // A reply without a body is a success only with a 2xx status.
  int status = response ? response->statusCode()
                        : (transaction.httpResponse() ? transaction.httpResponse()->statusCode() : 200);
  bool failed = response ? response->isError() : (status < 200 || status > 299);
  if (failed) {
    creationFailed(status);
    return;
  }
  if (_firstUse) {
    _firstUse = false;
    cancelCreateNewAccount();
    showAlert(this, AlertSpec{localized("Account Created"), successMessage(), localized("Ok"), {}, {}, {}});
    return;
  }
  storeFields();
  Alerts::showSuccessMessage(successMessage().toStdString());
  if (navigationController()) navigationController()->popScreen(true);
}

void UserCredentialsViewController::creationFailed(int statusCode) {
  clearAllFields();
  Alerts::showErrorMessage(statusCode == kStatusConflict
                               ? localizedString("The username you have selected is already in use, plase choose "
                                                 "another username and try again.")
                               : localizedString("Error while creating account, please make sure you entered a valid "
                                                 "email address and try again in a few moments."));
}

void UserCredentialsViewController::showAccountValidationError(const QString& message) {
  showDismissAlert(this, localized("Validation Error"), message);
}

void UserCredentialsViewController::showActivityHUD(const QString& message) {
  if (!_activityHUD) _activityHUD = new ActivityIndicatorHUD(this);
  _activityHUD->messageLabel()->setText(message);
  _activityHUD->show();
}

void UserCredentialsViewController::hideActivityHUD() {
  if (_activityHUD) _activityHUD->hide();
}
