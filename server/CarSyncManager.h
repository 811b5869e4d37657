// Keeps one car synchronised on a repeating main-thread timer: creates it on the
// server when the server does not know it, otherwise uploads its waiting files.
#pragma once

#include <memory>
#include <optional>

#include "platform/RunLoop.h"
#include "server/QMBulkCarCreator.h"
#include "server/QMBulkResponseUploader.h"

class CarSyncManager : public QMBulkCarCreatorDelegate,
                       public QMBulkResponseUploaderDelegate,
                       public std::enable_shared_from_this<CarSyncManager> {
 public:
  static constexpr double kDefaultSyncPeriod = 30.0;

  // syncPeriod 30 seconds, no timer yet.
  static std::shared_ptr<CarSyncManager> initWithCar(CarObjectPtr car);
  ~CarSyncManager() override;
  CarSyncManager(const CarSyncManager&) = delete;
  CarSyncManager& operator=(const CarSyncManager&) = delete;

  // The first tick comes one period after the start; a second start keeps the one timer.
  void start();
  void stop();
  bool isStarted() const { return _syncTimer.has_value(); }
  // One tick; the timer is made anew at its end, so ticks never overlap.
  void sync();
  // Starts an upload run for the car.
  void syncData();

  const CarObjectPtr& car() const { return _car; }
  void setCar(CarObjectPtr car) { _car = std::move(car); }
  double syncPeriod() const { return _syncPeriod; }
  void setSyncPeriod(double seconds) { _syncPeriod = seconds; }

  void responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr&,
                                                        std::uint32_t total) override;
  void responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr&,
                                                 const std::filesystem::path& path) override;
  void responseUploaderDidFailCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr&,
                                               const std::filesystem::path& path) override;
  void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr&) override;
  void responseUploadDidStart(QMBulkResponseUploader&) override;
  void responseUploadDidCancel(QMBulkResponseUploader&) override;
  void responseUploadDidFail(QMBulkResponseUploader&) override;
  void responseUploadDidFinish(QMBulkResponseUploader&) override;

  void creationDidStart(QMBulkCarCreator&) override;
  void creationDidCancel(QMBulkCarCreator&) override;
  void creationDidFail(QMBulkCarCreator&) override;
  void carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>&) override;
  void carCreatorDidFailForCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>&) override;
  void creationDidFinish(QMBulkCarCreator&) override;

 private:
  explicit CarSyncManager(CarObjectPtr car) : _car(std::move(car)) {}
  // Lets the next tick try again after a run that ended without finishing the car.
  void runEndedEarly();

  CarObjectPtr _car;
  double _syncPeriod = kDefaultSyncPeriod;
  std::optional<RunLoop::TimerId> _syncTimer;
};
