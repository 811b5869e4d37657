#include "screens/kit/NavigationController.h"

#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QShortcut>

#include "platform/qt/Translations.h"
#include "screens/kit/Animation.h"
#include "screens/kit/Canvas.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Images.h"
#include "screens/kit/Screen.h"

namespace navigationcontroller {
NavigationController* frontmost(NavigationController* controller) {
  while (controller->presentedController()) controller = controller->presentedController();
  return controller;
}

// The right pane while nothing is opened from the root: what to do, over the background.
class EmptyDetailPane : public QWidget {
 public:
  explicit EmptyDetailPane(QWidget* parent) : QWidget(parent) {
    setAccessibleName(localized("Choose a car or a setting"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF logo(width() / 2.0 - 25, height() / 2.0 - 60, 50, 50);
    painter.drawPixmap(logo, imageNamed(QStringLiteral("logo.png"), QSize(50, 50)), QRectF());
    drawing::drawText(painter, QRectF(10, logo.bottom() + 10, width() - 20, 30), accessibleName(), boldSystemFont(18),
                      unitColor(0.2, 0.2, 0.2, 0.8), Qt::AlignCenter, Qt::ElideRight);
  }
};

// Keeps a screen sliding in the right pane from showing over the left one.
void clipWhileSliding(QPropertyAnimation* animation, QWidget* screen, const QRect& pane) {
  QObject::connect(animation, &QVariantAnimation::valueChanged, screen,
                   [screen, pane] { screen->setMask(QRegion(pane.translated(-screen->pos()))); });
  QObject::connect(animation, &QAbstractAnimation::finished, screen, [screen] { screen->clearMask(); });
}
}  // namespace navigationcontroller

NavigationController::NavigationController(Screen* root, QWidget* parent)
    : QWidget(parent),
      _bar(new NavigationBar(this)),
      _detailBar(new NavigationBar(this)),
      _emptyDetail(new navigationcontroller::EmptyDetailPane(this)) {
  _detailBar->hide();
  _emptyDetail->hide();
  for (NavigationBar* bar : {_bar, _detailBar}) connect(bar, &NavigationBar::backPressed, this, [this] { popScreen(true); });
  // The right pane's bar looks like the one the root styles.
  connect(_bar, &NavigationBar::appearanceChanged, _detailBar, [this] {
    _detailBar->setBarStyle(_bar->barStyle());
    _detailBar->setTintColor(_bar->tintColor());
  });
  // Back as desktop users expect; modal controllers hand their keys to the outermost.
  for (QKeySequence keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    auto back = [this] { navigationcontroller::frontmost(this)->popScreen(true); };
    connect(shortcut, &QShortcut::activated, this, back);
  }
  root->setParent(this);
  root->loadViewIfNeeded();
  _stack.append(root);
  root->setGeometry(contentRect(root));
  root->show();
  connect(root, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
  refreshBar();
}

NavigationController::~NavigationController() = default;

QRect NavigationController::detailPane() const {
  const int left = kSplitPrimaryWidth + kSplitDividerWidth;
  return QRect(left, 0, std::max(0, width() - left), height());
}

QRect NavigationController::contentRect(const Screen* screen) const {
  QRect pane = rect();
  if (_split) pane = screen == rootScreen() ? QRect(0, 0, kSplitPrimaryWidth, height()) : detailPane();
  return pane.adjusted(0, kNavigationBarHeight, 0, 0).normalized();
}

bool NavigationController::staysInView(const Screen* screen) const { return _split && screen && screen == rootScreen(); }

NavigationBar* NavigationController::navigationBarOf(const Screen* screen) const {
  return _split && screen != rootScreen() ? _detailBar : _bar;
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
  // The back button names the screen below, unless that one is in view beside it.
  Screen* below = _stack.size() > 1 ? _stack[_stack.size() - 2].data() : nullptr;
  const QString back = below && !staysInView(below) ? below->title() : QString();
  if (!_split) {
    _bar->showItemsOf(topScreen(), back);
    return;
  }
  _bar->showItemsOf(rootScreen(), QString());
  _detailBar->showItemsOf(_stack.size() > 1 ? topScreen() : nullptr, back);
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
  _emptyDetail->hide();
  slide(screen, below, +1, animated, [this, incoming, outgoing, animated] {
    if (outgoing) {
      if (!staysInView(outgoing)) outgoing->hide();
      outgoing->viewDidDisappear(animated);
    }
    if (incoming) incoming->viewDidAppear(animated);
  });
}

void NavigationController::showAboveRoot(Screen* screen, bool animated) {
  if (!screen) return;
  finishRunningTransition();
  // The screens between the root and the top go without their lifecycle calls.
  while (_stack.size() > 2) {
    QPointer<Screen> middle = _stack.takeAt(1);
    if (!middle) continue;
    disconnect(middle, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
    middle->hide();
    middle->setParent(nullptr);
    middle->deleteLater();
  }
  if (_stack.size() < 2) {
    pushScreen(screen, animated);
    return;
  }
  Screen* leaving = topScreen();
  screen->setParent(this);
  screen->loadViewIfNeeded();
  connect(screen, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
  disconnect(leaving, &Screen::navigationItemChanged, this, &NavigationController::refreshBar);
  leaving->viewWillDisappear(animated);
  screen->viewWillAppear(animated);
  _stack.last() = screen;
  refreshBar();
  QPointer<Screen> incoming(screen), outgoing(leaving);
  slide(screen, leaving, +1, animated, [incoming, outgoing, animated] {
    if (outgoing) {
      outgoing->hide();
      outgoing->viewDidDisappear(animated);
      outgoing->setParent(nullptr);
      outgoing->deleteLater();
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
  slide(below, leaving, -1, animated, [this, incoming, outgoing, animated] {
    if (outgoing) {
      outgoing->hide();
      outgoing->viewDidDisappear(animated);
      outgoing->setParent(nullptr);
      outgoing->deleteLater();
    }
    if (incoming) incoming->viewDidAppear(animated);
    layoutScreens();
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

void NavigationController::slide(Screen* incoming, Screen* outgoing, int direction, bool animated,
                                 std::function<void()> done) {
  const QRect area = contentRect(incoming);
  incoming->setGeometry(area);
  incoming->show();
  if (!staysInView(incoming)) incoming->raise();
  _bar->raise();
  _detailBar->raise();
  if (!animated || !animationsEnabled() || !outgoing || !isVisible()) {
    done();
    return;
  }
  // The root beside the right pane stays where it is; the other screens slide across
  // their pane, clipped to it in two panes.
  auto* group = new QParallelAnimationGroup(this);
  const QRect pane = staysInView(incoming) ? contentRect(outgoing) : area;
  auto animate = [&](Screen* screen, QPoint start, QPoint end) {
    auto* animation = new QPropertyAnimation(screen, "pos", group);
    animation->setStartValue(start);
    animation->setEndValue(end);
    animation->setDuration(kSlideDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    if (_split) navigationcontroller::clipWhileSliding(animation, screen, pane);
  };
  const QPoint shift(direction * pane.width(), 0);
  if (!staysInView(incoming)) animate(incoming, pane.topLeft() + shift, pane.topLeft());
  if (!staysInView(outgoing)) animate(outgoing, pane.topLeft(), pane.topLeft() - shift);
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
  if (_presented) return navigationcontroller::frontmost(this)->presentModalScreen(root, animated, style);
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
  // A slide ends where the old size put it; the screens then take their places in the new one.
  finishRunningTransition();
  const bool split = !_presenting && width() >= kSplitViewMinimumWidth;
  if (split != _split) {
    _split = split;
    refreshBar();
  }
  layoutScreens();
  if (_presented) _presented->setGeometry(rect());
}

void NavigationController::layoutScreens() {
  _bar->setGeometry(0, 0, _split ? kSplitPrimaryWidth : width(), kNavigationBarHeight);
  _detailBar->setGeometry(detailPane().left(), 0, detailPane().width(), kNavigationBarHeight);
  _detailBar->setVisible(_split);
  _emptyDetail->setGeometry(detailPane().adjusted(0, kNavigationBarHeight, 0, 0));
  _emptyDetail->setVisible(_split && _stack.size() < 2);
  if (isTransitioning()) return;
  for (const auto& screen : _stack) {
    if (!screen) continue;
    screen->setGeometry(contentRect(screen));
    screen->setVisible(screen == topScreen() || staysInView(screen));
  }
  update();
}

void NavigationController::paintEvent(QPaintEvent*) {
  if (!_split) return;
  QPainter painter(this);
  painter.fillRect(QRect(kSplitPrimaryWidth, 0, kSplitDividerWidth, height()), QColor(20, 20, 20));
}
