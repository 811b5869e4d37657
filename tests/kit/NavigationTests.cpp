// The navigation stack: lifecycle order, back titles, modal presentation, keys.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "screens/kit/Animation.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/FocusRing.h"
#include "screens/kit/NavigationBar.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Screen.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {
// Records its lifecycle calls into a shared list.
class RecordingScreen : public Screen {
 public:
  RecordingScreen(const QString& name, QStringList* calls) : _name(name), _calls(calls) { setTitle(name); }
  void viewDidLoad() override { record("load"); }
  void viewWillAppear(bool) override { record("willAppear"); }
  void viewDidAppear(bool) override { record("didAppear"); }
  void viewWillDisappear(bool) override { record("willDisappear"); }
  void viewDidDisappear(bool) override { record("didDisappear"); }

 private:
  void record(const char* call) { _calls->append(_name + " " + call); }
  QString _name;
  QStringList* _calls;
};

struct Stack {
  QStringList calls;
  NavigationController* navigation;
  Stack() : navigation(new NavigationController(new RecordingScreen("My Cars", &calls))) {
    navigation->resize(320, 480);
    navigation->show();
    uitest::pumpEvents();
  }
  ~Stack() { delete navigation; }
};
}  // namespace

TEST(Navigation, RootAppearsWithTheWindowOnce) {
  Stack stack;
  EXPECT_EQ(stack.calls, QStringList({"My Cars load", "My Cars willAppear", "My Cars didAppear"}));
  EXPECT_EQ(stack.navigation->navigationBar()->titleText(), "My Cars");
  EXPECT_FALSE(stack.navigation->navigationBar()->backButton()->isVisible());
}

TEST(Navigation, PushAndPopRunTheLifecycleInOrderAndTheBackButtonNamesTheScreenBelow) {
  Stack stack;
  stack.calls.clear();
  QPointer<Screen> about = new RecordingScreen("About", &stack.calls);
  stack.navigation->pushScreen(about, true);
  uitest::pumpEvents();
  EXPECT_EQ(stack.calls, QStringList({"About load", "My Cars willDisappear", "About willAppear",
                                      "My Cars didDisappear", "About didAppear"}));
  EXPECT_EQ(stack.navigation->topScreen(), about);
  EXPECT_EQ(about->geometry(), QRect(0, 44, 320, 436));
  EXPECT_EQ(stack.navigation->navigationBar()->titleText(), "About");
  ASSERT_TRUE(stack.navigation->navigationBar()->backButton()->isVisible());
  EXPECT_EQ(stack.navigation->navigationBar()->backButton()->text(), "My Cars");

  stack.calls.clear();
  ASSERT_TRUE(uitest::clickBarButton(stack.navigation, "My Cars"));
  EXPECT_EQ(stack.calls, QStringList({"About willDisappear", "My Cars willAppear", "About didDisappear",
                                      "My Cars didAppear"}));
  EXPECT_EQ(stack.navigation->screens().size(), 1);
  EXPECT_TRUE(about.isNull()) << "a popped screen is deleted once it is gone";
  EXPECT_FALSE(stack.navigation->popScreen(false)) << "the root stays";
}

TEST(Navigation, PopToRootLeavesOnlyTheRoot) {
  Stack stack;
  stack.navigation->pushScreen(new RecordingScreen("A", &stack.calls), false);
  stack.navigation->pushScreen(new RecordingScreen("B", &stack.calls), false);
  EXPECT_EQ(stack.navigation->navigationBar()->backButton()->text(), "A");
  stack.calls.clear();
  stack.navigation->popToRootScreen(false);
  uitest::pumpEvents();
  EXPECT_EQ(stack.navigation->screens().size(), 1);
  EXPECT_EQ(stack.calls, QStringList({"B willDisappear", "My Cars willAppear", "B didDisappear", "My Cars didAppear"}));
}

TEST(Navigation, EscapeAndAltLeftGoBack) {
  Stack stack;
  stack.navigation->pushScreen(new RecordingScreen("A", &stack.calls), false);
  stack.navigation->pushScreen(new RecordingScreen("B", &stack.calls), false);
  stack.navigation->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(stack.navigation));
  QTest::keyClick(stack.navigation, Qt::Key_Escape);
  uitest::pumpEvents();
  EXPECT_EQ(stack.navigation->topScreen()->title(), "A");
  QTest::keyClick(stack.navigation, Qt::Key_Left, Qt::AltModifier);
  uitest::pumpEvents();
  EXPECT_EQ(stack.navigation->topScreen()->title(), "My Cars");
}

// Tab reaches the bar buttons and rings them; Space and Return press the ringed one; a
// click puts the ring away.
TEST(Navigation, TabRingsABarButtonThatSpaceAndReturnPressAndAClickPutsTheRingAway) {
  QStringList calls;
  auto* root = new RecordingScreen("My Cars", &calls);
  int saved = 0;
  root->setRightBarItem(BarItem::system(BarItem::Kind::Save, [&saved] { ++saved; }));
  AppWindow window(root);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* ring = window.findChild<FocusRing*>();
  ASSERT_NE(ring, nullptr);
  QAbstractButton* save = window.navigationController()->navigationBar()->rightButton();
  // The window may hand the button the focus as it opens; the ring waits for a key.
  EXPECT_EQ(ring->target(), nullptr);
  for (int presses = 0; presses == 0 || (presses < 10 && QApplication::focusWidget() != save); ++presses) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    uitest::pumpEvents();
  }
  ASSERT_EQ(QApplication::focusWidget(), save) << "Tab never reached the bar button";
  EXPECT_EQ(ring->target(), save);
  const QRect ringed(ring->mapTo(&window, QPoint(0, 0)), ring->size());
  EXPECT_TRUE(ringed.contains(QRect(save->mapTo(&window, QPoint(0, 0)), save->size())));
  QTest::keyClick(save, Qt::Key_Space);
  uitest::pumpEvents();
  EXPECT_EQ(saved, 1);
  QTest::keyClick(save, Qt::Key_Return);
  ASSERT_TRUE(uitest::waitUntil([&] { return saved == 2; })) << "Return did not press it";
  QTest::mouseClick(window.navigationController()->topScreen(), Qt::LeftButton);
  uitest::pumpEvents();
  EXPECT_EQ(ring->target(), nullptr);
}

TEST(Navigation, ModalScreenHasItsOwnBarAndTheScreenBelowAppearsAgainWhenItIsDismissed) {
  Stack stack;
  stack.calls.clear();
  auto* quickStart = new RecordingScreen("Quick Start", &stack.calls);
  quickStart->setRightBarItem(BarItem::system(BarItem::Kind::Done, [quickStart] {
    quickStart->navigationController()->dismissModal(true);
  }));
  NavigationController* modal = stack.navigation->presentModalScreen(quickStart, true);
  uitest::pumpEvents();
  EXPECT_EQ(stack.calls, QStringList({"Quick Start load", "My Cars willDisappear", "Quick Start willAppear",
                                      "My Cars didDisappear", "Quick Start didAppear"}));
  EXPECT_EQ(modal->navigationBar()->barStyle(), BarStyle::BlackTranslucent);
  EXPECT_EQ(modal->geometry(), QRect(0, 0, 320, 480));
  EXPECT_EQ(quickStart->navigationController(), modal);
  EXPECT_EQ(stack.navigation->presentedController(), modal);

  stack.calls.clear();
  ASSERT_TRUE(uitest::clickBarButton(stack.navigation, "Done"));
  EXPECT_EQ(stack.calls, QStringList({"Quick Start willDisappear", "My Cars willAppear", "Quick Start didDisappear",
                                      "My Cars didAppear"}));
  EXPECT_EQ(stack.navigation->presentedController(), nullptr);
}

TEST(Navigation, BarItemsShowAndActAndEditTogglesTheScreen) {
  Stack stack;
  Screen* root = stack.navigation->rootScreen();
  int saved = 0;
  root->setLeftBarItem(BarItem::system(BarItem::Kind::Save, [&saved] { ++saved; }));
  root->setRightBarItem(BarItem::editButton());
  uitest::pumpEvents();
  ASSERT_TRUE(uitest::clickBarButton(stack.navigation, "Save"));
  EXPECT_EQ(saved, 1);
  ASSERT_TRUE(uitest::clickBarButton(stack.navigation, "Edit"));
  EXPECT_TRUE(root->isEditing());
  EXPECT_EQ(stack.navigation->navigationBar()->rightButton()->text(), "Done");
  ASSERT_TRUE(uitest::clickBarButton(stack.navigation, "Done"));
  EXPECT_FALSE(root->isEditing());
  root->setRightBarItem(BarItem::system(BarItem::Kind::Add, {}));
  EXPECT_EQ(stack.navigation->navigationBar()->rightButton()->accessibleName(), "Add");
  root->setRightBarItemEnabled(false);
  EXPECT_FALSE(uitest::clickBarButton(stack.navigation, "Add")) << "a disabled item does not click";
}

TEST(Navigation, AnimatedPushAndPopEndWithTheRightScreenInPlace) {
  Stack stack;
  setAnimationsEnabled(true);
  stack.navigation->pushScreen(new RecordingScreen("About", &stack.calls), true);
  EXPECT_TRUE(stack.navigation->isTransitioning());
  ASSERT_TRUE(uitest::waitUntil([&] { return !stack.navigation->isTransitioning(); }));
  EXPECT_EQ(stack.navigation->topScreen()->geometry(), QRect(0, 44, 320, 436));
  EXPECT_TRUE(stack.calls.endsWith("About didAppear"));
  stack.navigation->popScreen(true);
  ASSERT_TRUE(uitest::waitUntil([&] { return !stack.navigation->isTransitioning(); }));
  stack.navigation->presentModalScreen(new RecordingScreen("Quick Start", &stack.calls), true);
  ASSERT_TRUE(uitest::waitUntil([&] { return !stack.navigation->isTransitioning(); }));
  EXPECT_EQ(stack.navigation->presentedController()->pos(), QPoint(0, 0));
  stack.navigation->dismissModal(true);
  ASSERT_TRUE(uitest::waitUntil([&] { return !stack.navigation->isTransitioning(); }));
  setAnimationsEnabled(false);
  uitest::pumpEvents();
  EXPECT_EQ(stack.navigation->presentedController(), nullptr);
  EXPECT_EQ(stack.navigation->rootScreen()->geometry(), QRect(0, 44, 320, 436));
  EXPECT_TRUE(stack.calls.endsWith("My Cars didAppear"));
}

TEST(Navigation, APopDuringAPushFinishesThePushFirst) {
  Stack stack;
  setAnimationsEnabled(true);
  QPointer<Screen> about = new RecordingScreen("About", &stack.calls);
  stack.navigation->pushScreen(about, true);
  stack.navigation->popScreen(true);
  ASSERT_TRUE(uitest::waitUntil([&] { return !stack.navigation->isTransitioning(); }));
  setAnimationsEnabled(false);
  uitest::pumpEvents();
  EXPECT_TRUE(about.isNull());
  EXPECT_EQ(stack.navigation->rootScreen()->geometry(), QRect(0, 44, 320, 436));
  EXPECT_TRUE(stack.navigation->rootScreen()->isVisible());
  EXPECT_TRUE(stack.calls.endsWith("My Cars didAppear"));
}

// Two panes from 640 points: the root on the left under its own bar, the screens above it
// on the right under theirs; a resize across 640 keeps the stack.
TEST(Navigation, AWideControllerShowsTheRootBesideTheScreensAboveIt) {
  Stack stack;
  stack.navigation->resize(1024, 600);
  uitest::pumpEvents();
  ASSERT_TRUE(stack.navigation->isSplit());
  Screen* root = stack.navigation->rootScreen();
  EXPECT_EQ(root->geometry(), QRect(0, 44, 320, 556));
  EXPECT_TRUE(root->isVisible());

  QPointer<Screen> settings = new RecordingScreen("Settings", &stack.calls);
  stack.navigation->pushScreen(settings, false);
  QPointer<Screen> adapter = new RecordingScreen("Adapter", &stack.calls);
  stack.navigation->pushScreen(adapter, false);
  uitest::pumpEvents();
  EXPECT_TRUE(root->isVisible()) << "the list stays beside the screens opened from it";
  EXPECT_FALSE(settings->isVisible());
  EXPECT_EQ(adapter->geometry(), QRect(321, 44, 703, 556));
  NavigationBar* left = stack.navigation->navigationBarOf(root);
  NavigationBar* right = stack.navigation->navigationBarOf(adapter);
  ASSERT_NE(left, right);
  EXPECT_EQ(left->titleText(), "My Cars");
  EXPECT_FALSE(left->backButton()->isVisible());
  EXPECT_EQ(right->titleText(), "Adapter");
  EXPECT_EQ(right->geometry(), QRect(321, 0, 703, 44));
  left->setBarStyle(BarStyle::Black);  // as the car list styles its bar when it appears
  left->setTintColor(QColor(77, 77, 77));
  EXPECT_EQ(right->barStyle(), BarStyle::Black);
  EXPECT_EQ(right->tintColor(), QColor(77, 77, 77));
  ASSERT_TRUE(right->backButton()->isVisible());
  EXPECT_EQ(right->backButton()->text(), "Settings");
  QTest::mouseClick(right->backButton(), Qt::LeftButton);
  uitest::pumpEvents();
  EXPECT_EQ(stack.navigation->topScreen(), settings);
  EXPECT_FALSE(right->backButton()->isVisible()) << "the screen below is in view in the left pane";

  stack.navigation->resize(320, 480);
  uitest::pumpEvents();
  EXPECT_FALSE(stack.navigation->isSplit());
  EXPECT_EQ(stack.navigation->topScreen(), settings) << "the open screen survives the resize";
  EXPECT_EQ(settings->geometry(), QRect(0, 44, 320, 436));
  EXPECT_FALSE(root->isVisible());
  EXPECT_EQ(stack.navigation->navigationBar()->backButton()->text(), "My Cars");

  stack.navigation->resize(800, 480);
  uitest::pumpEvents();
  EXPECT_TRUE(root->isVisible());
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->geometry(), QRect(321, 44, 479, 436));
}

TEST(Navigation, ShowAboveRootReplacesWhatWasOpenAndTheEmptyRightPaneSaysWhatToDo) {
  Stack stack;
  stack.navigation->resize(800, 480);
  uitest::pumpEvents();
  auto emptyPane = [&] {
    for (QWidget* child : stack.navigation->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child->accessibleName() == "Choose a car or a setting") return child->isVisible();
    }
    return false;
  };
  EXPECT_TRUE(emptyPane());
  QPointer<Screen> dashboard = new RecordingScreen("Dashboard", &stack.calls);
  stack.navigation->showAboveRoot(dashboard, false);
  stack.navigation->pushScreen(new RecordingScreen("Gauge", &stack.calls), false);
  EXPECT_FALSE(emptyPane());
  stack.calls.clear();
  QPointer<Screen> settings = new RecordingScreen("Settings", &stack.calls);
  stack.navigation->showAboveRoot(settings, true);
  uitest::pumpEvents();
  EXPECT_EQ(stack.navigation->screens(), QList<Screen*>({stack.navigation->rootScreen(), settings.data()}));
  EXPECT_TRUE(dashboard.isNull());
  EXPECT_EQ(stack.calls, QStringList({"Settings load", "Gauge willDisappear", "Settings willAppear",
                                      "Gauge didDisappear", "Settings didAppear"}));
  stack.navigation->popToRootScreen(false);
  uitest::pumpEvents();
  EXPECT_TRUE(emptyPane());
}

TEST(Navigation, AnimatedPushInTheRightPaneEndsInPlace) {
  Stack stack;
  stack.navigation->resize(1024, 600);
  stack.navigation->pushScreen(new RecordingScreen("Settings", &stack.calls), false);
  setAnimationsEnabled(true);
  stack.navigation->pushScreen(new RecordingScreen("Adapter", &stack.calls), true);
  ASSERT_TRUE(uitest::waitUntil([&] { return !stack.navigation->isTransitioning(); }));
  stack.navigation->popToRootScreen(true);
  ASSERT_TRUE(uitest::waitUntil([&] { return !stack.navigation->isTransitioning(); }));
  setAnimationsEnabled(false);
  uitest::pumpEvents();
  Screen* root = stack.navigation->rootScreen();
  EXPECT_EQ(root->geometry(), QRect(0, 44, 320, 556)) << "the left pane does not slide";
  EXPECT_TRUE(root->isVisible());
  EXPECT_TRUE(root->mask().isEmpty());
}
