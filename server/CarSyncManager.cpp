/*
 * Drives one car's synchronisation from a main run loop timer. A tick reads the account from the
 * settings, then starts a creator for a car the server lacks or an uploader for one it has. Both
 * report back through the delegate callbacks, and a successful creation goes straight on to an
 * upload. The car's sync-in-progress flag ties this together: it is set before a run starts, makes
 * later ticks leave the car alone, and is cleared when the upload finishes or a run fails.
 */
#include "server/CarSyncManager.h"

#include <chrono>

#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "server/ServerAddress.h"
#include "server/UploadDelegateRules.h"
#include "storage/CarObjectCacheManager.h"

namespace {
bool isMissing(const OptionalText& text) { return !text || text->empty(); }

struct Account {
  OptionalText username, password, serverURL;
};
// Read for each run rather than stored, so changed settings apply from the next run on. syncData
// reads them again, even right after a creation.
Account accountFromSettings() {
  auto& settings = SettingsManager::defaultManager();
  return {settings.username(), settings.password(), serveraddress::configuredServerURL()};
}
}  // namespace

// The constructor is private, so std::make_shared cannot reach it. The object must be owned by a
// shared_ptr, because start() and sync() take weak and shared pointers to it.
std::shared_ptr<CarSyncManager> CarSyncManager::initWithCar(CarObjectPtr car) {
  return std::shared_ptr<CarSyncManager>(new CarSyncManager(std::move(car)));
}

// This can run while the timer is set, since the timer's callback holds only a weak pointer.
CarSyncManager::~CarSyncManager() { stop(); }

void CarSyncManager::start() {
  if (!_car) {
    LOG_ERROR("car is nil");
    return;
  }
  if (_syncTimer) return;
  // The period is in seconds and may be fractional: 0.5 becomes 500 ms. It is read only here, so
  // setSyncPeriod takes effect at the next start, which sync() makes at its end.
  auto period = std::chrono::duration_cast<RunLoop::Clock::duration>(std::chrono::duration<double>(_syncPeriod));
  _syncTimer = mainRunLoop().schedule(
      period,
      [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->sync();
      },
      true);
}

void CarSyncManager::stop() {
  if (!_syncTimer) return;
  mainRunLoop().cancel(*_syncTimer);
  // start() returns early while an id is stored, so the id has to go for the timer to be made
  // again.
  _syncTimer.reset();
}

void CarSyncManager::sync() {
  try {
    if (_car && !_car->syncInProgress()) {
      Account account = accountFromSettings();
      if (isMissing(account.username) || isMissing(account.password) || isMissing(account.serverURL)) {
        LOG_ERROR("Quenmarsh server not configured, sync halted. **user=%s **server=%s", describe(account.username),
                  describe(account.serverURL));
      } else if (_car->existsOnServer()) {
        syncData();
      } else {
        _car->setSyncInProgress(true);
        auto creator = QMBulkCarCreator::initWithCarsUsernamePasswordServer({_car}, account.username,
                                                                            account.password, account.serverURL);
        creator->setDelegate(std::static_pointer_cast<QMBulkCarCreatorDelegate>(shared_from_this()));
        creator->startCreation();
      }
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    LOG_ERROR("Could not create car");
  }
  // Reached after an error or a skipped tick too. The next tick comes a full period after this one
  // ends: with 30 seconds, a tick from 30 to 32 is followed by one at 62.
  stop();
  start();
}

void CarSyncManager::syncData() {
  if (!_car) return;
  if (!_car->existsOnServer()) {
    LOG_ERROR("Car does not exist on server, but should");
    return;
  }
  Account account = accountFromSettings();
  // Marked at once, not only at the first file, so that no tick starts a second run meanwhile.
  _car->setSyncInProgress(true);
  auto uploader = QMBulkResponseUploader::initWithCarsUsernamePasswordServer({_car}, account.username,
                                                                            account.password, account.serverURL);
  uploader->setDelegate(std::static_pointer_cast<QMBulkResponseUploaderDelegate>(shared_from_this()));
  uploader->startUpload();
}

// While the flag stays set, sync() passes over the car at each tick.
void CarSyncManager::runEndedEarly() {
  if (_car) _car->setSyncInProgress(false);
}

void CarSyncManager::responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                                     std::uint32_t total) {
  uploadrules::carUploadDidStart(*car, total);
}

void CarSyncManager::responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                              const std::filesystem::path& path) {
  LOG_DEBUG("Removing synchronized file at path: %s", path.c_str());
  uploadrules::carFileWasAccepted(*car, path);
}

void CarSyncManager::responseUploaderDidFailCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                            const std::filesystem::path& path) {
  // One refused file does not end the run, so the car stays marked as busy here.
  LOG_ERROR("Failed upload for car: %s at path: %s", describe(car->name()), path.c_str());
}

void CarSyncManager::responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr& car) {
  uploadrules::carUploadDidFinish(*car);
}

void CarSyncManager::responseUploadDidFinish(QMBulkResponseUploader&) {
  if (!_car) return;
  if (!_car->isSynchronized()) LOG_ERROR("Some or all of data for %s was not synchronized", describe(_car->name()));
  // Cleared even when files are left over, so that a later tick tries them again.
  _car->setSyncInProgress(false);
}

void CarSyncManager::responseUploadDidStart(QMBulkResponseUploader&) { LOG_ENTRY(); }
void CarSyncManager::responseUploadDidCancel(QMBulkResponseUploader&) { LOG_ENTRY(); }
void CarSyncManager::responseUploadDidFail(QMBulkResponseUploader&) {
  LOG_ENTRY();
  runEndedEarly();
}

void CarSyncManager::carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) {
  // This must come before syncData, which starts nothing for a car that does not exist on the
  // server.
  uploadrules::carsWereCreated(cars);
  syncData();
}

void CarSyncManager::creationDidFinish(QMBulkCarCreator&) { CarObjectCacheManager::defaultCacheManager().persistArchive(); }

void CarSyncManager::creationDidStart(QMBulkCarCreator&) { LOG_ENTRY(); }
void CarSyncManager::creationDidCancel(QMBulkCarCreator&) {
  LOG_ENTRY();
  runEndedEarly();
}
void CarSyncManager::creationDidFail(QMBulkCarCreator&) {
  LOG_ENTRY();
  runEndedEarly();
}
void CarSyncManager::carCreatorDidFailForCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>&) {
  LOG_ENTRY();
  // Clearing the flag twice does no harm, should creationDidFail report the same failure.
  runEndedEarly();
}
