// What the bulk car creator and the bulk reply uploader share: the car list and
// credentials they were made with, a weakly held delegate, and a suspended
// one-task queue whose task runs Self::uploadThread() on a worker thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "server/WorkerTask.h"
#include "storage/CarObject.h"

template <typename Self, typename Delegate>
class QMBulkWorker : public std::enable_shared_from_this<Self> {
 public:
  QMBulkWorker(const QMBulkWorker&) = delete;
  QMBulkWorker& operator=(const QMBulkWorker&) = delete;

  std::weak_ptr<Delegate> delegate() const {
    std::lock_guard<std::mutex> hold(_lock);
    return _delegate;
  }
  void setDelegate(std::weak_ptr<Delegate> delegate) {
    std::lock_guard<std::mutex> hold(_lock);
    _delegate = std::move(delegate);
  }
  const std::vector<CarObjectPtr>& cars() const { return _cars; }
  const OptionalText& username() const { return _username; }
  const OptionalText& password() const { return _password; }

 protected:
  QMBulkWorker(std::vector<CarObjectPtr> cars, OptionalText username, OptionalText password)
      : _cars(std::move(cars)),
        _username(std::move(username)),
        _password(std::move(password)),
        _task([this] { static_cast<Self*>(this)->uploadThread(); }) {}

  void startTask() { _task.resume(this->shared_from_this()); }
  void cancelTask() { _task.cancel(); }
  bool isCancelled() const { return _task.isCancelled(); }
  const std::atomic<bool>* cancelledFlag() const { return &_task.cancelledFlag(); }

  // Posts call(delegate, worker) to the main thread.
  template <typename Call>
  void post(Call call) {
    dispatchSelectorTargetObjects(delegate(), [self = this->shared_from_this(), call](Delegate& d) { call(d, *self); });
  }

 private:
  mutable std::mutex _lock;  // the delegate: set on the main thread, read by the worker
  std::weak_ptr<Delegate> _delegate;
  const std::vector<CarObjectPtr> _cars;
  const OptionalText _username;
  const OptionalText _password;
  WorkerTask _task;  // last: its thread must stop before the fields above go
};
