/*
 * Runs one account creation request as a worker task and reports it through posted delegate calls.
 * The factory makes the object shared, which createAccount() and post() need for
 * shared_from_this(). The mutex covers the account and delegate pointers, while the task's
 * cancellation flag is seen both by the worker and by the request being sent.
 */
#include "server/QMAccountCreator.h"

#include "platform/Log.h"
#include "server/QMServerRequest.h"
#include "server/QMServerTransaction.h"

// The account is read when the task runs, not here, so one set before that is the one sent.
QMAccountCreator::QMAccountCreator(QMAccountPtr account)
    : _account(std::move(account)), _task([this] { uploadThread(this->account()); }) {}

std::shared_ptr<QMAccountCreator> QMAccountCreator::initWithAccount(QMAccountPtr account) {
  return std::shared_ptr<QMAccountCreator>(new QMAccountCreator(std::move(account)));
}

void QMAccountCreator::createAccount() { _task.resume(shared_from_this()); }

QMAccountPtr QMAccountCreator::account() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _account;
}

void QMAccountCreator::setAccount(QMAccountPtr account) {
  std::lock_guard<std::mutex> hold(_lock);
  _account = std::move(account);
}

std::weak_ptr<QMAccountCreatorDelegate> QMAccountCreator::delegate() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _delegate;
}

void QMAccountCreator::setDelegate(std::weak_ptr<QMAccountCreatorDelegate> delegate) {
  std::lock_guard<std::mutex> hold(_lock);
  _delegate = std::move(delegate);
}

template <typename Call>
void QMAccountCreator::post(Call call) {
  // The captured pointer keeps the creator alive until the call has run.
  dispatchSelectorTargetObjects(delegate(), [self = shared_from_this(), call](QMAccountCreatorDelegate& d) {
    call(d, *self);
  });
}

void QMAccountCreator::uploadThread(const QMAccountPtr& account) {
  if (!account) {
    // Without an account the run reports failure alone, with no start before it.
    post([](QMAccountCreatorDelegate& d, QMAccountCreator& c) { d.creationDidFail(c); });
    return;
  }
  post([](QMAccountCreatorDelegate& d, QMAccountCreator& c) { d.creationDidStart(c); });
  if (_task.isCancelled()) {
    post([](QMAccountCreatorDelegate& d, QMAccountCreator& c) { d.creationDidCancel(c); });
    return;
  }
  // Stays false when an exception is caught below, so that the run still ends with
  // creationDidFail.
  bool created = false;
  try {
    QMServerRequest request(std::nullopt, std::nullopt);
    request.setRequestCreateAccount(*account);
    auto failure = QMServerTransaction::sendBlockingRequest(&request, &_task.cancelledFlag()).failure();
    if (failure && failure->kind == ServerFailure::Kind::Cancelled) {
      post([](QMAccountCreatorDelegate& d, QMAccountCreator& c) { d.creationDidCancel(c); });
      return;
    }
    created = !failure;
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
  if (created) post([](QMAccountCreatorDelegate& d, QMAccountCreator& c) { d.creationDidFinish(c); });
  else post([](QMAccountCreatorDelegate& d, QMAccountCreator& c) { d.creationDidFail(c); });
}
