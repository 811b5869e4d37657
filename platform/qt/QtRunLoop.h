// The main run loop inside Qt's event loop: calls posted from any thread, delayed
// calls and repeating timers run on the Qt main thread with the same order and
// semantics as EventLoop (posted calls one at a time in posting order; a repeating
// timer re-arms after each run).
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <mutex>

#include "platform/RunLoop.h"

class QTimer;

class QtRunLoop : public RunLoop {
 public:
  // Make after the QCoreApplication, on its thread.
  QtRunLoop();
  ~QtRunLoop() override;

  void post(Task task) override;
  TimerId schedule(Clock::duration delay, Task task, bool repeating = false) override;
  void cancel(TimerId timer) override;
  bool runUntil(const std::function<bool()>& done, Clock::duration timeout) override;
  void run() override;
  void quit() override;
  bool isMainThread() const override;

 private:
  struct Timer;
  void arm(TimerId id);
  void fire(TimerId id);

  QObject _receiver;  // lives on the main thread; posted calls are queued to it
  std::mutex _lock;
  std::map<TimerId, std::shared_ptr<Timer>> _timers;
  TimerId _nextTimer = 1;
};

// Installs a QtRunLoop as the process's main run loop (mainRunLoop()).
void installQtMainRunLoop();
