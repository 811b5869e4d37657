// Sends one account creation request from a worker thread and reports the outcome
// to its delegate on the main thread.
#pragma once

#include <memory>
#include <mutex>

#include "server/QMAccount.h"
#include "server/WorkerTask.h"

class QMAccountCreator;

class QMAccountCreatorDelegate {
 public:
  virtual ~QMAccountCreatorDelegate() = default;
  virtual void creationDidStart(QMAccountCreator&) {}
  virtual void creationDidCancel(QMAccountCreator&) {}
  virtual void creationDidFail(QMAccountCreator&) {}
  virtual void creationDidFinish(QMAccountCreator&) {}
};

class QMAccountCreator : public std::enable_shared_from_this<QMAccountCreator> {
 public:
  // Made suspended: nothing runs before createAccount().
  static std::shared_ptr<QMAccountCreator> initWithAccount(QMAccountPtr account);

  void createAccount();
  // Marks the run cancelled; the worker notices it before sending, and a request in
  // progress is aborted.
  void cancelCreation() { _task.cancel(); }

  QMAccountPtr account() const;
  void setAccount(QMAccountPtr account);
  std::weak_ptr<QMAccountCreatorDelegate> delegate() const;
  void setDelegate(std::weak_ptr<QMAccountCreatorDelegate> delegate);

 private:
  explicit QMAccountCreator(QMAccountPtr account);
  void uploadThread(const QMAccountPtr& account);
  template <typename Call>
  void post(Call call);

  mutable std::mutex _lock;  // delegate and account: set on the main thread, read by the worker
  std::weak_ptr<QMAccountCreatorDelegate> _delegate;
  QMAccountPtr _account;
  WorkerTask _task;
};
