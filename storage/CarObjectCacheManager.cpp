#include "storage/CarObjectCacheManager.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/FileLock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "storage/ArchiveFile.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/ReplyJournal.h"
#include "storage/ScanToolResponseCacheManager.h"

namespace {
constexpr const char* kCarArchiveName = "CarObjectsArchive.ar";
constexpr const char* kCarArchiveLockName = "CarObjectsArchive.lock";
constexpr const char* kCarListKey = "CarObjects";
// A program holds the lock for one read and one write of a small file.
constexpr std::chrono::seconds kCarArchiveLockWait{10};

std::optional<FileLock> lockCarArchive(const std::filesystem::path& archive) {
  auto lock = FileLock::lockWithin(archive.parent_path() / kCarArchiveLockName, kCarArchiveLockWait);
  if (!lock) {
    LOG_ERROR("The car archive %s stayed locked by another program for %lld s", archive.c_str(),
              static_cast<long long>(kCarArchiveLockWait.count()));
  }
  return lock;
}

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

KeyedArchive recordOfCar(const CarObject& car) {
  KeyedArchive record;
  car.encodeWithCoder(record);
  return record;
}

// Replies recorded in the folder that no upload would reach without a car in the list.
bool folderHoldsReplies(const std::string& carID) {
  auto folder = carfolder::pathForCarID(carID);
  return folder && (carfolder::hasUploadFiles(carID) || folderHasReplyJournal(*folder));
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

std::optional<std::string> CarObjectCacheManager::removeCar(const CarObjectPtr& car) {
  if (!car) return std::nullopt;
  loadedList();  // first, so that the archive written below still holds the other cars
  auto archive = carArchivePath();
  if (!archive) return std::string("there is no documents folder");
  auto lock = lockCarArchive(*archive);
  if (!lock) return std::string("the car archive is locked by another program");
  auto& replies = ScanToolResponseCacheManager::defaultCacheManager();
  auto folder = carfolder::pathForCarID(car->carID());
  if (folder && replyJournalIsHeld(*folder, replies.journalPathForCar(car->carID()))) {
    std::string reason = car->name().value_or(car->carID().value_or("The car")) +
                         " is being recorded by another program; stop that recording first";
    LOG_ERROR("Not removing the car: %s", reason.c_str());
    return reason;
  }
  replies.forgetCar(car->carID());
  std::erase_if(*_carList, [&](const CarObjectPtr& each) { return each->carID() == car->carID(); });
  removeDirectoryForCar(*car);
  persistLocked(*archive);
  return std::nullopt;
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
  loadedList().clear();
  persistArchive();
}

bool CarObjectCacheManager::persistArchive() {
  // A list never loaded holds no change of this program's.
  if (!_carList) return true;
  auto archive = carArchivePath();
  if (!archive) {
    LOG_ERROR("No documents folder; car archive not written");
    return false;
  }
  auto lock = lockCarArchive(*archive);
  return lock && persistLocked(*archive);
}

bool CarObjectCacheManager::persistLocked(const std::filesystem::path& archive) {
  // An archive gone from the disk (or unreadable, and set aside) holds nothing to merge:
  // this program's list is written in its place.
  std::error_code error;
  const bool absent = std::filesystem::symlink_status(archive, error).type() == std::filesystem::file_type::not_found;
  auto onDisk = absent ? std::nullopt : readArchiveList(archive, kCarListKey, "writing this program's list in its place");
  std::map<std::string, CarObjectPtr> mine;
  for (const auto& car : *_carList) {
    if (car->carID()) mine[*car->carID()] = car;
  }
  std::vector<CarObjectPtr> merged;
  std::set<std::string> onDiskIDs;
  for (const auto& record : onDisk.value_or(std::vector<KeyedArchive>{})) {
    auto carID = record.decodeText("CarID");
    if (!carID) continue;  // a record without identifier came into the list when it was read
    if (!onDiskIDs.insert(*carID).second) continue;  // a second record of the same car
    auto archived = _archived.find(*carID);
    auto own = mine.find(*carID);
    if (own == mine.end()) {
      // Removed here, or added by another program.
      if (archived == _archived.end()) merged.push_back(CarObject::initWithCoder(record));
      continue;
    }
    const bool changedHere = archived == _archived.end() || archived->second != recordOfCar(*own->second).serialize();
    if (!changedHere) own->second->takeArchivedFields(record);
    merged.push_back(own->second);
  }
  for (const auto& car : *_carList) {
    if (car->carID() && onDiskIDs.contains(*car->carID())) continue;
    // Read from the archive before and gone from it now: another program removed it.
    if (onDisk && car->carID() && _archived.contains(*car->carID())) continue;
    merged.push_back(car);
  }

  std::vector<KeyedArchive> records;
  records.reserve(merged.size());
  for (const auto& car : merged) records.push_back(recordOfCar(*car));
  if (!writeArchiveList(archive, kCarListKey, records)) return false;
  *_carList = std::move(merged);
  takeRecordsAsArchived(records);
  return true;
}

void CarObjectCacheManager::takeRecordsAsArchived(const std::vector<KeyedArchive>& records) {
  _archived.clear();
  for (const auto& record : records) {
    if (auto carID = record.decodeText("CarID")) _archived[*carID] = record.serialize();
  }
}

void CarObjectCacheManager::loadArchive() {
  _carList.emplace();
  _archived.clear();
  auto archive = carArchivePath();
  if (!archive) return;
  auto lock = lockCarArchive(*archive);  // without it the read is still whole: writes are atomic
  loadLocked(*archive);
}

void CarObjectCacheManager::loadLocked(const std::filesystem::path& archive) {
  auto records = readArchiveList(archive, kCarListKey, "rebuilding the car list from the car folders");
  if (records) {
    for (const auto& record : *records) _carList->push_back(CarObject::initWithCoder(record));
    takeRecordsAsArchived(*records);
  }
  // Without a car in the list a folder's replies would be unreachable. A recovered car
  // counts as not yet on the server, so the next sync creates it before uploading.
  bool recovered = false;
  for (const auto& carID : carfolder::carIDsWithFolders()) {
    if (records && (indexOfCarWithID(carID) != kCarNotFound || !folderHoldsReplies(carID))) continue;
    if (records) LOG_ERROR("Car folder %s holds replies but no car in the car list; recovered as a car", carID.c_str());
    _carList->push_back(recoveredCar(carID));
    recovered = true;
  }
  if (!records || recovered) persistLocked(archive);
}

bool CarObjectCacheManager::createDirectoryForCar(const CarObject& car) { return carfolder::createFolder(car.carID()); }

bool CarObjectCacheManager::removeDirectoryForCar(const CarObject& car) {
  // Only a car that can have a folder can have replies.
  if (car.carID() && isCanonicalUUID(*car.carID())) ReplyHistory::defaultHistory().forgetCar(*car.carID());
  return carfolder::removeFolder(car.carID());
}
