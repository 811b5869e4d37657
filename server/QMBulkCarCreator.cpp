#include "server/QMBulkCarCreator.h"

#include "platform/Log.h"
#include "server/QMServerTransaction.h"
#include "server/SyncLock.h"

using CreatorDelegate = QMBulkCarCreatorDelegate;

std::shared_ptr<QMBulkCarCreator> QMBulkCarCreator::initWithCarsUsernamePasswordServer(std::vector<CarObjectPtr> cars,
                                                                                       OptionalText username,
                                                                                       OptionalText password,
                                                                                       OptionalText /*server*/) {
  return std::shared_ptr<QMBulkCarCreator>(
      new QMBulkCarCreator(std::move(cars), std::move(username), std::move(password)));
}

void QMBulkCarCreator::startCreation() {
  // The cars' texts belong to the main thread, so the body is written here.
  if (!cars().empty() && !_request) {
    _request = std::make_unique<QMServerRequest>(username(), password());
    _request->setRequestCreateCars(cars());
  }
  startTask();
}

void QMBulkCarCreator::uploadThread() {
  if (cars().empty()) {
    post([](CreatorDelegate& d, QMBulkCarCreator& c) { d.creationDidFail(c); });
    return;
  }
  try {
    post([](CreatorDelegate& d, QMBulkCarCreator& c) { d.creationDidStart(c); });
    auto turn = waitForSyncTurn(*cancelledFlag());
    if (!turn || isCancelled()) {
      post([](CreatorDelegate& d, QMBulkCarCreator& c) { d.creationDidCancel(c); });
      return;
    }
    auto failure = QMServerTransaction::sendBlockingRequest(_request.get(), cancelledFlag()).failure();
    if (failure && failure->kind == ServerFailure::Kind::Cancelled) {
      post([](CreatorDelegate& d, QMBulkCarCreator& c) { d.creationDidCancel(c); });
      return;
    }
    if (failure) {
      post([failure = *failure](CreatorDelegate& d, QMBulkCarCreator& c) {
        d.carCreatorDidFailForCarsBecause(c, c.cars(), failure);
      });
    } else {
      post([](CreatorDelegate& d, QMBulkCarCreator& c) { d.carCreatorDidFinishCars(c, c.cars()); });
    }
    post([](CreatorDelegate& d, QMBulkCarCreator& c) { d.creationDidFinish(c); });
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    post([](CreatorDelegate& d, QMBulkCarCreator& c) { d.creationDidFail(c); });
  }
}
