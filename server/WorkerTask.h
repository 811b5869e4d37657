// A suspended one-task queue: the task runs once, on a thread of its own at low
// priority, after resume(). cancel() marks it; the task checks isCancelled().
//
// While the task runs, the worker object that owns this queue is kept alive by a
// reference handed to resume(); that reference is let go on the main thread, so
// the worker (and the thread) always end there, after the worker's last callback.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class WorkerTask {
 public:
  explicit WorkerTask(std::function<void()> body);
  ~WorkerTask();
  WorkerTask(const WorkerTask&) = delete;
  WorkerTask& operator=(const WorkerTask&) = delete;

  // Starts the task once; later calls do nothing.
  void resume(std::shared_ptr<void> keepAlive);
  void cancel() { _cancelled.store(true); }
  bool isCancelled() const { return _cancelled.load(); }
  // For a blocking request, which then ends within about a second of cancel().
  const std::atomic<bool>& cancelledFlag() const { return _cancelled; }

 private:
  std::function<void()> _body;
  std::atomic<bool> _cancelled{false};
  std::atomic<bool> _started{false};
  std::thread _thread;
};

// Worker threads run below normal priority (0.2 on a scale of 0 to 1).
inline constexpr double kWorkerThreadPriority = 0.2;

// Posts one delegate callback to the main thread without waiting; it runs only if
// the delegate still exists then. The call owns what it captures until it has run.
template <typename Delegate, typename Call>
void dispatchSelectorTargetObjects(const std::weak_ptr<Delegate>& target, Call call);

#include "platform/RunLoop.h"

template <typename Delegate, typename Call>
void dispatchSelectorTargetObjects(const std::weak_ptr<Delegate>& target, Call call) {
  if (target.expired()) return;
  mainRunLoop().post([target, call = std::move(call)]() mutable {
    if (auto delegate = target.lock()) call(*delegate);
  });
}
