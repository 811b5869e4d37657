// Tells the server about cars it does not know yet: one car creation request for
// the whole list, sent from a worker thread, reported on the main thread.
#pragma once

#include <memory>
#include <vector>

#include "server/QMBulkWorker.h"
#include "server/QMServerRequest.h"
#include "server/ServerFailure.h"

class QMBulkCarCreator;

class QMBulkCarCreatorDelegate {
 public:
  virtual ~QMBulkCarCreatorDelegate() = default;
  virtual void creationDidStart(QMBulkCarCreator&) {}
  virtual void creationDidCancel(QMBulkCarCreator&) {}
  virtual void creationDidFail(QMBulkCarCreator&) {}
  virtual void carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>&) {}
  virtual void carCreatorDidFailForCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>&) {}
  // What the creator posts when the server did not take the cars, with why; by
  // default it is carCreatorDidFailForCars.
  virtual void carCreatorDidFailForCarsBecause(QMBulkCarCreator& creator, const std::vector<CarObjectPtr>& cars,
                                               const ServerFailure&) {
    carCreatorDidFailForCars(creator, cars);
  }
  virtual void creationDidFinish(QMBulkCarCreator&) {}
};

class QMBulkCarCreator : public QMBulkWorker<QMBulkCarCreator, QMBulkCarCreatorDelegate> {
 public:
  // Made suspended. The caller may let go after startCreation(): the run keeps it.
  // The server is ignored: requests take their base URL from the settings.
  static std::shared_ptr<QMBulkCarCreator> initWithCarsUsernamePasswordServer(std::vector<CarObjectPtr> cars,
                                                                               OptionalText username,
                                                                               OptionalText password,
                                                                               OptionalText server);
  // Main thread: the request is built here, from the cars as they are now, and sent
  // by the worker.
  void startCreation();
  // Also aborts the request in progress; the run then ends with creationDidCancel.
  void cancelCreation() { cancelTask(); }

 private:
  friend class QMBulkWorker<QMBulkCarCreator, QMBulkCarCreatorDelegate>;
  using QMBulkWorker::QMBulkWorker;
  void uploadThread();

  std::unique_ptr<QMServerRequest> _request;
};
