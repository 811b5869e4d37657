#include "screens/kit/NavigationController.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QShortcut>

#include "screens/kit/Animation.h"
#include "screens/kit/Canvas.h"
#include "screens/kit/Screen.h"

namespace {
NavigationController* frontmost(NavigationController* controller) {
  while (controller->presentedController()) controller = controller->presentedController();
  return controller;
}
}  // namespace

NavigationController::NavigationController(Screen* root, QWidget* parent)
    : QWidget(parent), _bar(new NavigationBar(this)) {
  connect(_bar, &NavigationBar::backPressed, this, [this] { popScreen(true); });
  // Back as desktop users expect; modal controllers hand their keys to the outermost.
  for (QKeySequence keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    auto back = [this] { frontmost(this)->popScreen(true); };
    connect(shortcut, &QShortcut::activated, this, back);
  }
  root->setParent(this);
  root->loadViewIfNeeded();
  _stack.append(root);
  root->setGeometry(contentRect());
  root->show();
  connect(root, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
  refreshBar();
}

NavigationController::~NavigationController() = default;

QRect NavigationController::contentRect() const {
  return QRect(0, kNavigationBarHeight, width(), std::max(0, height() - kNavigationBarHeight));
}

Screen* NavigationController::topScreen() const { return _stack.isEmpty() ? nullptr : _stack.last().data(); }
Screen* NavigationController::rootScreen() const { return _stack.isEmpty() ? nullptr : _stack.first().data(); }

QList<Screen*> NavigationController::screens() const {
  QList<Screen*> screens;
  for (const auto& screen : _stack) {
    if (screen) screens.append(screen);
  }
  return screens;
}

void NavigationController::refreshBar() {
  QString back = _stack.size() > 1 && _stack[_stack.size() - 2] ? _stack[_stack.size() - 2]->title() : QString();
  _bar->showItemsOf(topScreen(), back);
}

void NavigationController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The root appears with the window (modal controllers announce their own).
  if (_rootAppeared || _presenting) return;
  _rootAppeared = true;
  if (Screen* top = topScreen()) {
    top->viewWillAppear(false);
    top->viewDidAppear(false);
  }
}

void NavigationController::pushScreen(Screen* screen, bool animated) {
  if (!screen) return;
  finishRunningTransition();
  Screen* below = topScreen();
  screen->setParent(this);
  screen->loadViewIfNeeded();
  connect(screen, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
  if (below) below->viewWillDisappear(animated);
  screen->viewWillAppear(animated);
  _stack.append(screen);
  refreshBar();
  QPointer<Screen> incoming(screen), outgoing(below);
  slide(screen, below, +1, animated, [incoming, outgoing, animated] {
    if (outgoing) {
      outgoing->hide();
      outgoing->viewDidDisappear(animated);
    }
    if (incoming) incoming->viewDidAppear(animated);
  });
}

bool NavigationController::popScreen(bool animated) {
  if (_stack.size() < 2) return false;
  finishRunningTransition();
  Screen* leaving = topScreen();
  Screen* below = _stack[_stack.size() - 2];
  leaving->viewWillDisappear(animated);
  below->viewWillAppear(animated);
  _stack.removeLast();
  disconnect(leaving, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
  refreshBar();
  QPointer<Screen> incoming(below), outgoing(leaving);
  slide(below, leaving, -1, animated, [incoming, outgoing, animated] {
    if (outgoing) {
      outgoing->hide();
      outgoing->viewDidDisappear(animated);
      outgoing->setParent(nullptr);
      outgoing->deleteLater();
    }
    if (incoming) incoming->viewDidAppear(animated);
  });
  return true;
}

void NavigationController::popToRootScreen(bool animated) {
  // The screens between the top and the root go without their lifecycle calls.
  while (_stack.size() > 2) {
    QPointer<Screen> middle = _stack.takeAt(_stack.size() - 2);
    if (middle) {
      disconnect(middle, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
      middle->hide();
      middle->setParent(nullptr);
      middle->deleteLater();
    }
  }
  popScreen(animated);
}

void NavigationController::slide(QWidget* incoming, QWidget* outgoing, int direction, bool animated,
                                 std::function<void()> done) {
  const QRect area = contentRect();
  incoming->setGeometry(area);
  incoming->show();
  incoming->raise();
  _bar->raise();
  if (!animated || !animationsEnabled() || !outgoing || !isVisible()) {
    done();
    return;
  }
  auto* group = new QParallelAnimationGroup(this);
  auto* in = new QPropertyAnimation(incoming, "pos", group);
  in->setStartValue(area.topLeft() + QPoint(direction * area.width(), 0));
  in->setEndValue(area.topLeft());
  auto* out = new QPropertyAnimation(outgoing, "pos", group);
  out->setStartValue(area.topLeft());
  out->setEndValue(area.topLeft() - QPoint(direction * area.width(), 0));
  for (auto* animation : {in, out}) {
    animation->setDuration(kSlideDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
  }
  startTransition(group, std::move(done));
}

void NavigationController::startTransition(QAbstractAnimation* animation, std::function<void()> done) {
  ++_transitions;
  _running = animation;
  connect(animation, &QAbstractAnimation::finished, this, [this, done = std::move(done)] {
    --_transitions;
    done();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationController::finishRunningTransition() {
  if (_running && _running->state() == QAbstractAnimation::Running) _running->setCurrentTime(_running->totalDuration());
}

NavigationController* NavigationController::presentModalScreen(Screen* root, bool animated, BarStyle style) {
  if (_presented) return frontmost(this)->presentModalScreen(root, animated, style);
  finishRunningTransition();
  auto* modal = new NavigationController(root, this);
  for (auto* shortcut : modal->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) delete shortcut;
  modal->_presenting = this;
  modal->_rootAppeared = true;
  modal->navigationBar()->setBarStyle(style);
  _presented = modal;
  Screen* below = topScreen();
  if (below) below->viewWillDisappear(animated);
  root->viewWillAppear(animated);
  modal->setGeometry(rect());
  modal->show();
  modal->raise();
  QPointer<Screen> incoming(root), outgoing(below);
  auto done = [incoming, outgoing, animated] {
    if (outgoing) outgoing->viewDidDisappear(animated);
    if (incoming) incoming->viewDidAppear(animated);
  };
  if (!animated || !animationsEnabled() || !isVisible()) {
    done();
    return modal;
  }
  auto* rise = new QPropertyAnimation(modal, "pos", modal);
  rise->setDuration(kSlideDurationMs);
  rise->setEasingCurve(QEasingCurve::OutQuad);
  rise->setStartValue(QPoint(0, height()));
  rise->setEndValue(QPoint(0, 0));
  startTransition(rise, done);
  return modal;
}

void NavigationController::dismissModal(bool animated) {
  NavigationController* modal = _presented ? _presented.data() : this;
  NavigationController* presenter = modal->_presenting;
  if (!presenter) return;
  presenter->finishRunningTransition();
  modal->finishRunningTransition();
  if (modal->_presented) modal->dismissModal(false);
  Screen* leaving = modal->topScreen();
  Screen* back = presenter->topScreen();
  if (leaving) leaving->viewWillDisappear(animated);
  if (back) back->viewWillAppear(animated);
  presenter->_presented = nullptr;
  QPointer<Screen> outgoing(leaving), incoming(back);
  QPointer<NavigationController> gone(modal);
  auto done = [outgoing, incoming, gone, animated] {
    if (outgoing) outgoing->viewDidDisappear(animated);
    if (incoming) incoming->viewDidAppear(animated);
    if (gone) {
      gone->hide();
      gone->deleteLater();
    }
  };
  if (!animated || !animationsEnabled() || !presenter->isVisible()) {
    done();
    return;
  }
  auto* fall = new QPropertyAnimation(modal, "pos", presenter);
  fall->setDuration(kSlideDurationMs);
  fall->setEasingCurve(QEasingCurve::InQuad);
  fall->setStartValue(modal->pos());
  fall->setEndValue(QPoint(0, presenter->height()));
  presenter->startTransition(fall, done);
}

void NavigationController::resizeEvent(QResizeEvent*) {
  _bar->setGeometry(0, 0, width(), kNavigationBarHeight);
  const QRect area = contentRect();
  if (!isTransitioning()) {
    for (const auto& screen : _stack) {
      if (screen) screen->setGeometry(area);
    }
  }
  if (_presented) _presented->setGeometry(rect());
}
