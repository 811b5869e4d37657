#include "server/WorkerTask.h"

#include "server/ThreadPriority.h"

WorkerTask::WorkerTask(std::function<void()> body) : _body(std::move(body)) {}

WorkerTask::~WorkerTask() {
  if (!_thread.joinable()) return;
  // The last reference normally goes on the main thread; should it ever go on the
  // task's own thread, that thread cannot wait for itself.
  if (_thread.get_id() == std::this_thread::get_id()) _thread.detach();
  else _thread.join();
}

void WorkerTask::resume(std::shared_ptr<void> keepAlive) {
  if (_started.exchange(true)) return;
  _thread = std::thread([this, keepAlive = std::move(keepAlive)]() mutable {
    setCurrentThreadPriority(kWorkerThreadPriority);
    _body();
    mainRunLoop().post([keepAlive = std::move(keepAlive)] {});
  });
}
