// Alerts and action sheets: drawn inside the window, button indexes as the screens
// count them, keyboard, stacking, and the application's one-button alerts.
#include <QAbstractButton>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

#include "app/Alerts.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/WindowAlertPresenter.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {
struct Window {
  QWidget widget;
  Window() {
    widget.resize(320, 480);
    widget.show();
    uitest::pumpEvents();
  }
};
}  // namespace

TEST(Alerts, AnAlertIsAnOverlayInsideTheWindowAndReportsItsButtonIndex) {
  Window window;
  QList<int> pressed;
  AlertView* alert = showAlert(&window.widget, {"Delete Car?", "Deleting this car will also erase any data", "Cancel",
                                                {"Delete"}, {}, [&pressed](int index) { pressed << index; }});
  ASSERT_EQ(uitest::frontmostAlert(&window.widget), alert);
  EXPECT_FALSE(alert->isWindow());
  EXPECT_EQ(alert->parentWidget(), &window.widget);
  EXPECT_EQ(alert->geometry(), window.widget.rect());
  EXPECT_EQ(alert->buttonTitles(), QStringList({"Cancel", "Delete"}));
  EXPECT_TRUE(uitest::visibleTexts(alert).contains("Delete Car?"));
  ASSERT_TRUE(uitest::pressAlertButton(&window.widget, "Delete"));
  EXPECT_EQ(pressed, QList<int>({1}));
  EXPECT_EQ(uitest::frontmostAlert(&window.widget), nullptr);
}

TEST(Alerts, ActionSheetCountsTheDestructiveButtonFirstAndCancelLast) {
  Window window;
  QList<int> pressed;
  AlertView* sheet = showActionSheet(&window.widget, {"Clear the light?", {}, "Cancel", {"Later"}, "Clear Light",
                                                      [&pressed](int index) { pressed << index; }});
  EXPECT_TRUE(sheet->isActionSheet());
  EXPECT_EQ(sheet->buttonTitles(), QStringList({"Clear Light", "Later", "Cancel"}));
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  // The sheet sits at the bottom of the window.
  EXPECT_GT(sheet->button(2)->mapTo(&window.widget, QPoint(0, 0)).y(), 380);
  // On a wide window the buttons keep their width and the sheet its place, centred at the bottom.
  window.widget.resize(1280, 800);
  uitest::pumpEvents();
  const QRect cancel(sheet->button(2)->mapTo(&window.widget, QPoint(0, 0)), sheet->button(2)->size());
  EXPECT_LE(cancel.width(), 400);
  EXPECT_NEAR(cancel.center().x(), 640, 2);
  EXPECT_GT(cancel.top(), 700);
  ASSERT_TRUE(uitest::pressAlertButton(&window.widget, "Clear Light"));
  EXPECT_EQ(pressed, QList<int>({0}));
}

TEST(Alerts, ReturnPressesTheDefaultButtonAndEscapeTheCancelButton) {
  Window window;
  QList<int> pressed;
  auto record = [&pressed](int index) { pressed << index; };
  showAlert(&window.widget, {"Save the car?", {}, "Cancel", {"Save"}, {}, record});
  QTest::keyClick(uitest::frontmostAlert(&window.widget), Qt::Key_Return);
  showAlert(&window.widget, {"Save the car?", {}, "Cancel", {"Save"}, {}, record});
  QTest::keyClick(uitest::frontmostAlert(&window.widget), Qt::Key_Escape);
  showActionSheet(&window.widget, {"Clear?", {}, "Cancel", {}, "Clear Light", record});
  QTest::keyClick(uitest::frontmostAlert(&window.widget), Qt::Key_Return);
  showAlert(&window.widget, {"Delete Car?", {}, "Cancel", {}, "Delete", record});
  QTest::keyClick(uitest::frontmostAlert(&window.widget), Qt::Key_Return);
  EXPECT_EQ(pressed, QList<int>({1, 0, 1, 0})) << "Return never takes a destructive button";
}

// A field under the alert keeps (or takes back) the focus: the keys still go to the alert,
// and Escape does not reach the window's Back shortcut.
TEST(Alerts, AnAlertTakesTheKeyboardFromAFieldBelowIt) {
  Window window;
  auto* field = new QLineEdit(&window.widget);
  field->show();
  bool shortcutFired = false;
  auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), &window.widget);
  back->setContext(Qt::WindowShortcut);
  QObject::connect(back, &QShortcut::activated, [&] { shortcutFired = true; });
  window.widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
  QList<int> pressed;
  auto record = [&pressed](int index) { pressed << index; };
  showAlert(&window.widget, {"Validation Error", {}, "Dismiss", {}, {}, record});
  field->setFocus();
  uitest::pumpEvents();
  QTest::keyClick(field, Qt::Key_Escape);
  uitest::pumpEvents();
  showAlert(&window.widget, {"Save the car?", {}, "Cancel", {"Save"}, {}, record});
  field->setFocus();
  QTest::keyClicks(field, "ab");
  QTest::keyClick(field, Qt::Key_Return);
  uitest::pumpEvents();
  EXPECT_EQ(pressed, QList<int>({0, 1}));
  EXPECT_TRUE(field->text().isEmpty()) << "nothing typed reaches the field under an alert";
  EXPECT_FALSE(shortcutFired);
  EXPECT_EQ(uitest::frontmostAlert(&window.widget), nullptr);
}

TEST(Alerts, SeveralAlertsStackAndTheNewestIsInFront) {
  Window window;
  showAlert(&window.widget, {"First", {}, "Dismiss", {}, {}, {}});
  showAlert(&window.widget, {"Second", {}, "Dismiss", {}, {}, {}});
  ASSERT_EQ(AlertView::shownIn(&window.widget).size(), 2);
  EXPECT_EQ(uitest::frontmostAlert(&window.widget)->title(), "Second");
  uitest::pressAlertButton(&window.widget, "Dismiss");
  EXPECT_EQ(uitest::frontmostAlert(&window.widget)->title(), "First");
  uitest::pressAlertButton(&window.widget, "Dismiss");
  EXPECT_EQ(uitest::frontmostAlert(&window.widget), nullptr);
}

TEST(Alerts, TheApplicationsAlertsShowInTheWindow) {
  Window window;
  Alerts::setPresenter(std::make_shared<WindowAlertPresenter>(&window.widget));
  Alerts::showErrorMessage("You must configure a ScanTool before attempting to connect to your car.");
  AlertView* alert = uitest::frontmostAlert(&window.widget);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "ERROR");
  EXPECT_EQ(alert->message(), "You must configure a ScanTool before attempting to connect to your car.");
  EXPECT_EQ(alert->buttonTitles(), QStringList({"Dismiss"}));
  EXPECT_TRUE(uitest::pressAlertButton(&window.widget, "Dismiss"));
  Alerts::setPresenter(nullptr);
}
