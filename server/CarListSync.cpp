#include "server/CarListSync.h"

#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "server/ServerAddress.h"
#include "server/UploadDelegateRules.h"
#include "storage/CarObjectCacheManager.h"

std::shared_ptr<CarListSync> CarListSync::initWithCars(std::vector<CarObjectPtr> cars) {
  return std::shared_ptr<CarListSync>(new CarListSync(std::move(cars)));
}

bool CarListSync::syncCars() {
  auto& settings = SettingsManager::defaultManager();
  _username = settings.username();
  _password = settings.password();
  _serverURL = serveraddress::configuredServerURL();
  auto missing = [](const OptionalText& text) { return !text || text->empty(); };
  if (missing(_username) || missing(_password)) return false;

  std::vector<CarObjectPtr> newCars;
  for (const auto& car : _cars) {
    if (car->existsOnServer()) continue;
    car->setSyncInProgress(true);
    newCars.push_back(car);
  }
  if (newCars.empty()) {
    syncCarData();
    return true;
  }
  auto creator = QMBulkCarCreator::initWithCarsUsernamePasswordServer(newCars, _username, _password, _serverURL);
  creator->setDelegate(std::static_pointer_cast<QMBulkCarCreatorDelegate>(shared_from_this()));
  creator->startCreation();
  _creator = creator;
  return true;
}

void CarListSync::cancel() {
  _cancelled = true;
  if (auto creator = _creator.lock()) creator->cancelCreation();
  if (auto uploader = _uploader.lock()) uploader->cancelUpload();
}

void CarListSync::syncCarData() {
  std::vector<CarObjectPtr> onServer;
  for (const auto& car : _cars) {
    if (car->existsOnServer()) onServer.push_back(car);
  }
  if (onServer.empty() || _cancelled) {
    _finished = true;
    return;
  }
  auto uploader = QMBulkResponseUploader::initWithCarsUsernamePasswordServer(onServer, _username, _password, _serverURL);
  uploader->setDelegate(std::static_pointer_cast<QMBulkResponseUploaderDelegate>(shared_from_this()));
  uploader->startUpload();
  _uploader = uploader;
}

void CarListSync::carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) {
  uploadrules::carsWereCreated(cars);
  syncCarData();
}

void CarListSync::carCreatorDidFailForCarsBecause(QMBulkCarCreator&, const std::vector<CarObjectPtr>&,
                                                  const ServerFailure& failure) {
  _creationFailed = true;
  _creationFailure = failure;
}

void CarListSync::creationDidFail(QMBulkCarCreator&) {
  _creationFailed = true;
  _finished = true;
}

void CarListSync::creationDidCancel(QMBulkCarCreator&) {
  _cancelled = true;
  _finished = true;
}

void CarListSync::creationDidFinish(QMBulkCarCreator&) {
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  if (_creationFailed) _finished = true;
}

void CarListSync::fileTried(const CarObject& car) {
  std::uint32_t tried = ++_filesTried[&car];
  if (_fileObserver) _fileObserver(car, tried, car.numResponses());
}

void CarListSync::responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                                  std::uint32_t total) {
  uploadrules::carUploadDidStart(*car, total);
}

void CarListSync::responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                           const std::filesystem::path& path) {
  uploadrules::carFileWasAccepted(*car, path);
  fileTried(*car);
}

void CarListSync::responseUploaderDidFailCarUploadAtPathBecause(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                                const std::filesystem::path&,
                                                                const ServerFailure& failure) {
  if (!_uploadFailure) _uploadFailure = failure;
  fileTried(*car);  // the file stays for the next run
}

void CarListSync::responseUploaderDidSetAsideUnreadableFile(QMBulkResponseUploader&, const CarObjectPtr&,
                                                            const std::filesystem::path& aside) {
  _filesSetAside.push_back(aside);
}

void CarListSync::responseUploadDidCancel(QMBulkResponseUploader&) { _cancelled = true; }

void CarListSync::responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr& car) {
  uploadrules::carUploadDidFinish(*car);
}

void CarListSync::responseUploadDidFail(QMBulkResponseUploader&) {
  _uploadFailed = true;
  _finished = true;
}

void CarListSync::responseUploadDidFinish(QMBulkResponseUploader&) { _finished = true; }
