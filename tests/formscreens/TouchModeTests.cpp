// Touch mode in the forms: Qt Virtual Keyboard comes up for a text field and the form
// scrolls the field above it. The window sits at the bottom of the screen, as on a car
// panel, so that the keyboard covers the form's lower rows.
#include <QApplication>
#include <QInputMethod>
#include <QTest>
#include <QWindow>

#include "screens/account/UserCredentialsViewController.h"
#include "screens/carentry/AddCarViewController.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "tests/formscreens/ScreenTest.h"
#include "tests/formscreens/TouchModeScreen.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

// Takes three text fields through one cycle each: push the form, click the field, wait for the
// on-screen keyboard, check that the field has moved above it, then hide the keyboard and pop the
// form. Positions are taken in global coordinates, so that field and screen can be set against the
// keyboard's rectangle. Each round relies on the one before having left the keyboard hidden.
QRect onScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// The input method's own flag is not enough: a visible top-level window whose class name contains
// "InputView" must exist as well.
bool touchKeyboardShown() {
  if (!QGuiApplication::inputMethod()->isVisible()) return false;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && QByteArray(window->metaObject()->className()).contains("InputView")) return true;
  }
  return false;
}

// lowField receives the screen that open returned, so the static_cast in a case must name the type
// its own open creates.
struct TouchFormCase {
  const char* name;
  std::function<Screen*()> open;                       // pushed on the list
  std::function<TextField*(Screen*)> lowField;         // under the keyboard where the form rests
};

}  // namespace

class TouchMode : public ScreenTest {
 protected:
  void SetUp() override {
    // Puts the window's lower edge on the screen's: a window 480 high would go to y = 600 - 480 =
    // 120.
    window().move(0, kTouchScreenHeight - window().height());
    uitest::pumpEvents(20);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early with the field still focused, so the keyboard is
    // put away here too.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    uitest::waitUntil([] { return !QGuiApplication::inputMethod()->isVisible(); });
  }
};

TEST_F(TouchMode, TheKeyboardComesUpForATextFieldAndTheFormScrollsItAbove) {
  const TouchFormCase cases[] = {
      {"car entry's VIN", [] { return new AddCarViewController; },
       [](Screen* screen) { return static_cast<AddCarViewController*>(screen)->carVinCell()->textField(); }},
      {"car entry's model", [] { return new AddCarViewController; },
       [](Screen* screen) { return static_cast<AddCarViewController*>(screen)->carModelCell()->textField(); }},
      {"a new account's e-mail",
       [] {
         auto* account = new UserCredentialsViewController;
         account->setStartWithCreateAccount(true);
         return account;
       },
       [](Screen* screen) { return static_cast<UserCredentialsViewController*>(screen)->emailCell()->textField(); }},
  };
  for (const auto& form : cases) {
    SCOPED_TRACE(form.name);
    Screen* screen = form.open();
    navigation().pushScreen(screen, false);
    uitest::pumpEvents(20);
    TextField* field = form.lowField(screen);
    ASSERT_TRUE(field->isVisible());
    // Read before the click, since the form may scroll as soon as the keyboard appears.
    const QRect resting = onScreen(field);

    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    ASSERT_TRUE(uitest::waitUntil(touchKeyboardShown)) << "no on-screen keyboard";
    ASSERT_TRUE(field->hasFocus());
    const QRect keyboard = QGuiApplication::inputMethod()->keyboardRectangle().toAlignedRect();
    ASSERT_FALSE(keyboard.isEmpty());
    // Without this overlap the next check would pass with no scrolling at all.
    ASSERT_GT(resting.bottom(), keyboard.top()) << "the field is not where the keyboard comes up: nothing to show";
    // The field's position is read anew at each poll, while the keyboard's rectangle stays as
    // captured.
    EXPECT_TRUE(uitest::waitUntil([&] { return onScreen(field).bottom() < keyboard.top(); }))
        << "the field stays under the keyboard: " << onScreen(field).y() << " against " << keyboard.top();
    // Scrolling too far would also satisfy the check above, so the top is bounded as well.
    EXPECT_GE(onScreen(field).top(), onScreen(screen).top()) << "scrolled out at the top";

    // The keyboard must be gone before the next round, or touchKeyboardShown could be true before
    // that round's click has any effect.
    field->clearFocus();
    ASSERT_TRUE(uitest::waitUntil([] { return !QGuiApplication::inputMethod()->isVisible(); }));
    navigation().popScreen(false);
    uitest::pumpEvents(20);
  }
}
