#include "platform/qt/QtRunLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>

struct QtRunLoop::Timer {
  Clock::duration interval;
  bool repeating;
  Task task;
  QTimer* timer = nullptr;  // made on the main thread by arm()
};

namespace {
int wholeMilliseconds(RunLoop::Clock::duration delay) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max()));
}
}  // namespace

QtRunLoop::QtRunLoop() = default;

QtRunLoop::~QtRunLoop() {
  std::lock_guard<std::mutex> hold(_lock);
  _timers.clear();  // the QTimers are children of _receiver and go with it
}

void QtRunLoop::post(Task task) {
  // Queued calls to one receiver are delivered in the order they were posted.
  QMetaObject::invokeMethod(&_receiver, std::move(task), Qt::QueuedConnection);
}

RunLoop::TimerId QtRunLoop::schedule(Clock::duration delay, Task task, bool repeating) {
  TimerId id;
  {
    std::lock_guard<std::mutex> hold(_lock);
    id = _nextTimer++;
    _timers.emplace(id, std::make_shared<Timer>(Timer{delay, repeating, std::move(task)}));
  }
  // QTimers belong to the main thread; a timer scheduled elsewhere is armed there.
  if (isMainThread()) arm(id);
  else post([this, id] { arm(id); });
  return id;
}

void QtRunLoop::arm(TimerId id) {
  std::lock_guard<std::mutex> hold(_lock);
  auto found = _timers.find(id);
  if (found == _timers.end() || found->second->timer) return;
  auto* timer = new QTimer(&_receiver);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, &_receiver, [this, id] { fire(id); });
  timer->start(wholeMilliseconds(found->second->interval));
  found->second->timer = timer;
}

void QtRunLoop::fire(TimerId id) {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard<std::mutex> hold(_lock);
    auto found = _timers.find(id);
    if (found == _timers.end()) return;
    timer = found->second;
    if (!timer->repeating) _timers.erase(found);
  }
  timer->task();
  std::lock_guard<std::mutex> hold(_lock);
  if (!timer->repeating) {
    timer->timer->deleteLater();
  } else if (_timers.count(id)) {
    // Re-armed after the run, so a slow tick never queues up behind itself.
    timer->timer->start(wholeMilliseconds(timer->interval));
  }
}

void QtRunLoop::cancel(TimerId id) {
  QTimer* qtimer = nullptr;
  {
    std::lock_guard<std::mutex> hold(_lock);
    auto found = _timers.find(id);
    if (found == _timers.end()) return;
    qtimer = found->second->timer;
    _timers.erase(found);
  }
  // A timeout already queued finds no entry and does nothing.
  if (qtimer) QMetaObject::invokeMethod(qtimer, &QObject::deleteLater, Qt::QueuedConnection);
}

bool QtRunLoop::runUntil(const std::function<bool()>& done, Clock::duration timeout) {
  auto until = Clock::now() + timeout;
  // Wakes the wait now and then, so a condition set by another thread without a
  // posted call is still seen.
  QTimer wake;
  wake.start(5);
  while (!done()) {
    if (Clock::now() >= until) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

void QtRunLoop::run() { QCoreApplication::exec(); }

void QtRunLoop::quit() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

bool QtRunLoop::isMainThread() const { return QThread::currentThread() == _receiver.thread(); }

void installQtMainRunLoop() { installMainRunLoop(std::make_unique<QtRunLoop>()); }
