// A stack of screens under one navigation bar. Pushing slides the new screen in
// from the right (0.3 s), popping slides it out; the back button carries the title
// of the screen below. Alt+Left and Escape go back.
//
// The controller owns its screens: a popped screen is deleted once it is gone
// (keep a QPointer to a screen you push). Modal presentation puts a new controller
// with its own bar over this one, sliding up from the bottom.
//
// At least kSplitViewMinimumWidth wide, the controller shows two panes: the root with
// its own bar on the left, the rest of the stack beside it under a second bar (a back
// button there once two screens are above the root); with only the root, the right pane
// shows a hint. The stack and the screens' lifecycle calls are the same in both layouts,
// so a resize across that width moves between them without losing a screen.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "screens/kit/NavigationBar.h"

class QAbstractAnimation;
class Screen;

class NavigationController : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationController(Screen* root, QWidget* parent = nullptr);
  ~NavigationController() override;

  void pushScreen(Screen* screen, bool animated);
  // Pops the top screen (never the root); false when there is nothing to pop.
  bool popScreen(bool animated);
  void popToRootScreen(bool animated);
  // Shows `screen` directly above the root in place of the screens there (the right pane
  // changes in two panes); a plain push when only the root is shown.
  void showAboveRoot(Screen* screen, bool animated);

  Screen* topScreen() const;
  Screen* rootScreen() const;
  QList<Screen*> screens() const;  // bottom to top
  // The bar of the root's pane (in one pane: the only bar).
  NavigationBar* navigationBar() const { return _bar; }
  // The bar that shows `screen`'s title and items.
  NavigationBar* navigationBarOf(const Screen* screen) const;
  bool isSplit() const { return _split; }

  // A new controller with `root`, its own bar in `style`, over this one.
  NavigationController* presentModalScreen(Screen* root, bool animated, BarStyle style = BarStyle::BlackTranslucent);
  // Dismisses the modal controller shown over this one, or this one when it is the
  // modal: called from either side.
  void dismissModal(bool animated);
  NavigationController* presentedController() const { return _presented; }

  // Whether a push, pop or modal slide is running.
  bool isTransitioning() const { return _transitions > 0; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshBar();
  void slide(Screen* incoming, Screen* outgoing, int direction, bool animated, std::function<void()> done);
  // Where `screen` lies: below the bar, in its pane.
  QRect contentRect(const Screen* screen) const;
  QRect detailPane() const;
  // Whether `screen` stays in view when a screen is pushed over it (the root in two panes).
  bool staysInView(const Screen* screen) const;
  void layoutScreens();
  // A new push, pop or modal first brings a running slide to its end.
  void finishRunningTransition();
  void startTransition(QAbstractAnimation* animation, std::function<void()> done);

  NavigationBar* _bar;
  NavigationBar* _detailBar;
  QWidget* _emptyDetail;
  bool _split = false;
  QList<QPointer<Screen>> _stack;
  QPointer<NavigationController> _presented;
  QPointer<NavigationController> _presenting;
  int _transitions = 0;
  bool _rootAppeared = false;
  QPointer<QAbstractAnimation> _running;
};
