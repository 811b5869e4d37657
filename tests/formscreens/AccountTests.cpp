// The account screen against the local TLS server, and the quick start.
#include <QScrollArea>
#include <QTest>

#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "screens/account/FirstUseViewController.h"
#include "screens/account/UserCredentialsViewController.h"
#include "screens/carlist/RootViewController.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "tests/formscreens/ScreenTest.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/ui/UiTestSupport.h"

// Runs the account form as a user would, with typed fields and clicked bar buttons, and judges it
// by its alerts, field contents, the stored settings and the requests a local HTTPS server has
// counted. The constructor points the settings at that server before a test opens a screen. A test
// that expects an answer queues the reply before it presses Save, then waits for the server, an
// alert or the list. The form is opened through the list screen, which lies beneath it and is
// where a closing form must lead back to.
class Account : public ScreenTest {
 protected:
  Account() { SettingsManager::defaultManager().setServerURL(server.baseURL()); }

  // Waits for the pushed screen to be on top, then looks it up again for the result, so a wait
  // that runs out gives null.
  UserCredentialsViewController* open(bool startWithCreateAccount, bool firstUse) {
    root().pushUserCredentialsView(startWithCreateAccount, firstUse);
    uitest::waitUntil([&] { return top<UserCredentialsViewController>() != nullptr; });
    uitest::pumpEvents(10);
    return top<UserCredentialsViewController>();
  }
  // Needs a form in creation mode, where the first section has four rows; normal mode has only
  // two.
  void fill(UserCredentialsViewController* screen, const QString& user, const QString& password,
            const QString& verify, const QString& email) {
    type(screen->usernameCell()->textField(), user);
    type(screen->passwordCell()->textField(), password);
    type(screen->verifyPasswordCell()->textField(), verify);
    type(screen->emailCell()->textField(), email);
  }
  QString text(ShortTextEntryCell* cell) { return cell->textField()->text(); }
  // Both halves are needed: before the request arrives the HUD may not be up yet, and its absence
  // alone would end the wait at once. The count covers the whole test, so this suits only a test's
  // first request.
  bool waitForReply(UserCredentialsViewController* screen) {
    return uitest::waitUntil(
        [&] { return server.requestCount() > 0 && !(screen->activityHUD() && screen->activityHUD()->isShownInParent()); },
        15000);
  }

  // Built before the constructor body runs, which already needs its URL. Each test gets its own
  // server, so request counts start from zero.
  HttpsTestServer server;
};

TEST_F(Account, OpensInCreationModeOnlyWhenAsked) {
  auto* normal = open(false, false);
  EXPECT_EQ(rows(normal->tableView(), 0), 2);
  EXPECT_EQ(alert(), nullptr);
  // With the first form gone, open() cannot find it still on top and hand it back in place of the
  // new one.
  navigation().popScreen(false);
  auto* creating = open(true, false);
  EXPECT_EQ(rows(creating->tableView(), 0), 4);
  EXPECT_TRUE(creating->isCreatingAccount());
  EXPECT_EQ(alert(), nullptr) << "no welcome without first use";
  // Cancel here only leaves creation mode: the same form stays open and goes from four rows to
  // two.
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Cancel"));
  EXPECT_EQ(rows(creating->tableView(), 0), 2);
  EXPECT_EQ(alert(), nullptr) << "no cancel message without first use";
}

TEST_F(Account, FirstUseWelcomesAndRegretsTheCancel) {
  open(true, true);
  EXPECT_EQ(alertTitle(), "Welcome to Drivanta");
  pressAlert("Dismiss");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Cancel"));
  EXPECT_EQ(alertTitle(), "Cancelled");
  EXPECT_EQ(alertMessage(),
            "We're sorry to see you cancel, but you can return to this screen anytime to create a QUENMARSH account.");
}

TEST_F(Account, EmptyFieldsAndPasswordsThatDifferInCaseAreRefused) {
  auto* screen = open(true, false);
  // Only the repeated password is missing, so one empty field is enough for the refusal, and it is
  // reported before the passwords are compared.
  fill(screen, "driver", "Secret", "", "d@example.org");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  EXPECT_EQ(alertTitle(), "Validation Error");
  EXPECT_EQ(alertMessage(), "All fields must be completed to create a new account");
  pressAlert("Dismiss");
  // All four fields are filled now, and the passwords differ in one letter's case, which takes the
  // check on to the comparison.
  fill(screen, "driver", "Secret", "secret", "d@example.org");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  EXPECT_EQ(alertMessage(), "Your passwords do not match, please re-enter your password.");
  EXPECT_TRUE(text(screen->passwordCell()).isEmpty());
  EXPECT_TRUE(text(screen->verifyPasswordCell()).isEmpty());
  EXPECT_EQ(text(screen->usernameCell()), "driver");
  EXPECT_TRUE(screen->passwordCell()->textField()->hasFocus());
  // Gives a request that should not have been sent time to reach the server, so that the count of
  // zero means something.
  uitest::pumpEvents(100);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Account, ATakenUserNameAndOtherErrorsEmptyTheFields) {
  // The two 500 cases expect the same text with and without a JSON body: the message must not
  // depend on the body being there.
  const std::tuple<const char*, ScriptedReply, const char*> cases[] = {
      {"409", ScriptedReply::json(409, R"({"error": "taken"})"),
       "The username you have selected is already in use, plase choose another username and try again."},
      {"500", ScriptedReply::json(500, R"({"error": "down"})"),
       "Error while creating account, please make sure you entered a valid email address and try again in a few "
       "moments."},
      {"500 without body", ScriptedReply::empty(500),
       "Error while creating account, please make sure you entered a valid email address and try again in a few "
       "moments."},
  };
  auto* screen = open(true, false);
  for (const auto& [what, reply, message] : cases) {
    SCOPED_TRACE(what);
    // The server's count runs on through the loop. In the second case it starts at 1, so only a
    // count of 2 shows that this Save was sent.
    std::size_t before = server.requestCount();
    server.enqueue(reply);
    fill(screen, "driver", "Secret", "Secret", "d@example.org");
    ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
    ASSERT_TRUE(uitest::waitUntil([&] { return server.requestCount() > before && alert(); }, 15000));
    EXPECT_EQ(alertTitle(), "ERROR");
    EXPECT_EQ(alertMessage(), message);
    pressAlert("Dismiss");
    // An error reply empties all four fields but keeps creation mode, which is why each round
    // fills the same form again.
    for (auto* cell : {screen->usernameCell(), screen->passwordCell(), screen->verifyPasswordCell(), screen->emailCell()})
      EXPECT_TRUE(text(cell).isEmpty());
    EXPECT_TRUE(screen->isCreatingAccount());
  }
  auto body = server.requests().at(0).body;
  EXPECT_NE(body.find("\"username\":\"driver\""), std::string::npos);
  EXPECT_FALSE(server.requests().at(0).header("Authorization").has_value());
}

TEST_F(Account, NoServerShowsTheNetworkAlertAndKeepsTheFields) {
  // Replaces the fixture's URL with a port where nothing listens, so the request fails without any
  // HTTP reply. Unlike an error status, that must leave the typed user name in place.
  SettingsManager::defaultManager().setServerURL("https://127.0.0.1:" + std::to_string(HttpsTestServer::closedPort()) +
                                                 "/api");
  auto* screen = open(true, false);
  fill(screen, "driver", "Secret", "Secret", "d@example.org");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  ASSERT_TRUE(uitest::waitUntil([&] { return alert() != nullptr; }, 15000));
  EXPECT_EQ(alertTitle(), "iPhone Error");
  EXPECT_EQ(alertMessage(),
            "The iPhone cannot be connected to two networks simultaneously.  Please ensure you are not currently "
            "connected to the Wireless Scanner and you have a wireless network connection before proceeding.");
  EXPECT_EQ(text(screen->usernameCell()), "driver");
}

TEST_F(Account, FirstUseSuccessStaysInNormalModeWithTheNewAccountTyped) {
  // The reply names "driver" while the form is given "newdriver", so the later checks show that
  // the typed name is kept and not the server's.
  server.enqueue(ScriptedReply::json(201, R"({"username": "driver"})"));
  auto* screen = open(true, true);
  pressAlert("Dismiss");  // the welcome
  fill(screen, "newdriver", "Secret", "Secret", "d@example.org");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  ASSERT_TRUE(waitForReply(screen));
  ASSERT_TRUE(uitest::waitUntil([&] { return alert() != nullptr; }));
  EXPECT_EQ(alertTitle(), "Account Created");
  EXPECT_EQ(alert()->buttonTitles(), QStringList{"Ok"});
  pressAlert("Ok");
  EXPECT_EQ(topScreen(), screen);
  EXPECT_FALSE(screen->isCreatingAccount());
  EXPECT_FALSE(screen->isFirstUse());
  EXPECT_EQ(rows(screen->tableView(), 0), 2);
  EXPECT_EQ(text(screen->usernameCell()), "newdriver");
  EXPECT_EQ(text(screen->passwordCell()), "Secret");
  // The form is in normal mode by now, so this second Save sends no new account but stores the two
  // fields in the settings.
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  EXPECT_EQ(SettingsManager::defaultManager().username(), "newdriver");
  EXPECT_EQ(SettingsManager::defaultManager().password(), "Secret");
  auto settingsFile = readTextFile(home.root() / "config" / "Drivanta" / "settings.json");
  ASSERT_TRUE(settingsFile);
  EXPECT_EQ(settingsFile->find("Secret"), std::string::npos) << "the password lives in the credential store only";
}

TEST_F(Account, SuccessOutsideFirstUseClosesTheScreenAndStoresTheFields) {
  // The status alone must count as success, since this reply has no body to read.
  server.enqueue(ScriptedReply::empty(201));
  auto* screen = open(true, false);
  fill(screen, "other", "Pw", "Pw", "o@example.org");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  // From here on the form is closed, so the result is checked in the settings and not in its
  // cells.
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }, 15000));
  EXPECT_EQ(alertTitle(), "Success");
  EXPECT_EQ(SettingsManager::defaultManager().username(), "other");
}

TEST_F(Account, SaveInNormalModeStoresEvenEmptyFields) {
  SettingsManager::defaultManager().setUsername("old");
  SettingsManager::defaultManager().setPassword("oldpw");
  auto* screen = open(false, false);
  EXPECT_EQ(text(screen->usernameCell()), "old");
  screen->usernameCell()->textField()->clear();
  screen->passwordCell()->textField()->clear();
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));
  // A cleared value may be stored as empty or as unset; value_or accepts both, but not the old
  // one.
  EXPECT_EQ(SettingsManager::defaultManager().username().value_or(""), "");
  EXPECT_EQ(SettingsManager::defaultManager().password().value_or(""), "");
}

// No on-screen keyboard to make room for: the form stays where the field was tapped.
TEST_F(Account, TheTableStaysPutWhileTheEmailIsEdited) {
  auto* screen = open(true, false);
  int resting = screen->tableView()->y();
  screen->emailCell()->textField()->setFocus();
  uitest::pumpEvents(10);
  EXPECT_EQ(screen->tableView()->y(), resting);
  screen->usernameCell()->textField()->setFocus();
  uitest::pumpEvents(10);
  EXPECT_EQ(screen->tableView()->y(), resting);
}

TEST_F(Account, QuickStartScrollsItsPageAndDismisses) {
  root().showHelpView();
  ASSERT_TRUE(uitest::waitUntil([&] { return top<FirstUseViewController>() != nullptr; }));
  auto* quickStart = top<FirstUseViewController>();
  EXPECT_EQ(quickStart->title(), "Quick Start");
  EXPECT_EQ(quickStart->scrollView()->widget()->size(), QSize(320, 704));
  EXPECT_EQ(quickStart->backgroundColor().alpha(), 0) << "transparent once it has appeared";
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Done"));
  EXPECT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));
}

// Escape and Alt+Left leave the screen as Back does; in creation mode nothing was created,
// so the stored account stays as it was.
TEST_F(Account, LeavingCreationModeByKeyboardKeepsTheStoredAccount) {
  const std::pair<const char*, QKeySequence> keys[] = {{"Escape", QKeySequence(Qt::Key_Escape)},
                                                       {"Alt+Left", QKeySequence(Qt::ALT | Qt::Key_Left)}};
  for (const auto& [name, key] : keys) {
    SCOPED_TRACE(name);
    SettingsManager::defaultManager().setUsername("old");
    SettingsManager::defaultManager().setPassword("oldpw");
    auto* screen = open(true, false);
    // The typed name and password both differ from the stored ones, so a key that saved on its way
    // out would show in the checks below.
    fill(screen, "new", "Pw1", "Pw2", "n@example.org");
    // The key goes to a text field, where the user would be typing, so the field must not keep it
    // for itself.
    QTest::keySequence(screen->emailCell()->textField(), key);
    ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));
    EXPECT_EQ(SettingsManager::defaultManager().username(), "old");
    EXPECT_EQ(SettingsManager::defaultManager().password(), "oldpw");
    EXPECT_EQ(server.requestCount(), 0u);
  }
}
