#include "storage/CarObjectCacheManager.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "storage/ArchiveFile.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"

namespace {
constexpr const char* kCarArchiveName = "CarObjectsArchive.ar";
constexpr const char* kCarListKey = "CarObjects";

std::optional<std::filesystem::path> carArchivePath() {
  auto documents = paths::documentsFolder();
  if (!documents) return std::nullopt;
  return *documents / kCarArchiveName;
}
// "Recovered car 0F8FAD5B": the only name that can be told from the folder alone.
CarObjectPtr recoveredCar(const std::string& carID) {
  auto car = std::make_shared<CarObject>();
  car->setCarID(carID);
  car->setName("Recovered car " + carID.substr(0, 8));
  return car;
}
}  // namespace

CarObjectCacheManager& CarObjectCacheManager::defaultCacheManager() {
  // Function-local statics are made once, under the compiler's lock.
  static CarObjectCacheManager instance;
  return instance;
}

std::vector<CarObjectPtr>& CarObjectCacheManager::loadedList() {
  if (!_carList) loadArchive();
  return *_carList;
}

std::vector<CarObjectPtr> CarObjectCacheManager::cars() { return loadedList(); }

void CarObjectCacheManager::addCar(const CarObjectPtr& car) {
  if (!car) return;
  if (!car->carID() || !isCanonicalUUID(*car->carID())) {
    LOG_ERROR("Refusing to add a car without an upper-case UUID identifier");
    return;
  }
  auto& list = loadedList();
  std::size_t index = indexOfCarWithID(car->carID());
  if (index == kCarNotFound) {
    createDirectoryForCar(*car);
    list.push_back(car);
  } else {
    list[index] = car;
  }
}

void CarObjectCacheManager::removeCar(const CarObjectPtr& car) {
  if (!car) return;
  // Loaded first, so that the archive written below still holds the other cars.
  std::erase_if(loadedList(), [&](const CarObjectPtr& each) { return each->carID() == car->carID(); });
  removeDirectoryForCar(*car);
  persistArchive();
}

std::size_t CarObjectCacheManager::indexOfCarWithID(const OptionalText& carID) const {
  if (!_carList || !carID) return kCarNotFound;
  auto found = std::find_if(_carList->begin(), _carList->end(),
                            [&](const CarObjectPtr& car) { return car->carID() == carID; });
  return found == _carList->end() ? kCarNotFound : static_cast<std::size_t>(found - _carList->begin());
}

CarObjectPtr CarObjectCacheManager::carForID(const OptionalText& carID) {
  auto& list = loadedList();
  std::size_t index = indexOfCarWithID(carID);
  return index == kCarNotFound ? nullptr : list[index];
}

std::size_t CarObjectCacheManager::carsInCache() const { return _carList ? _carList->size() : 0; }

void CarObjectCacheManager::removeAllCars() {
  _carList.emplace();
  persistArchive();
}

bool CarObjectCacheManager::persistArchive() {
  // A list never loaded says nothing about the cars on disk: writing it would empty the archive.
  if (!_carList) return true;
  auto path = carArchivePath();
  if (!path) {
    LOG_ERROR("No documents folder; car archive not written");
    return false;
  }
  std::vector<KeyedArchive> records;
  records.reserve(_carList->size());
  for (const auto& car : *_carList) {
    car->encodeWithCoder(records.emplace_back());
  }
  return writeArchiveList(*path, kCarListKey, records);
}

void CarObjectCacheManager::loadArchive() {
  _carList.emplace();
  auto path = carArchivePath();
  if (!path) return;
  auto records = readArchiveList(*path, kCarListKey, "rebuilding the car list from the car folders");
  if (!records) {
    // Without the list the folders' upload files would be unreachable. A recovered car
    // counts as not yet on the server, so the next sync creates it before uploading.
    for (const auto& carID : carfolder::carIDsWithFolders()) _carList->push_back(recoveredCar(carID));
    persistArchive();
    return;
  }
  for (const auto& record : *records) {
    _carList->push_back(CarObject::initWithCoder(record));
  }
}

bool CarObjectCacheManager::createDirectoryForCar(const CarObject& car) { return carfolder::createFolder(car.carID()); }

bool CarObjectCacheManager::removeDirectoryForCar(const CarObject& car) {
  // Only a car that can have a folder can have replies.
  if (car.carID() && isCanonicalUUID(*car.carID())) ReplyHistory::defaultHistory().forgetCar(*car.carID());
  return carfolder::removeFolder(car.carID());
}
