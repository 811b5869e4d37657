#include "storage/ScanToolResponseCacheManager.h"

#include <ctime>

#include "platform/Files.h"
#include "platform/Log.h"
#include "storage/ArchiveFile.h"
#include "storage/CarFolder.h"
#include "storage/FreeName.h"
#include "storage/UploadFile.h"

namespace {
constexpr const char* kResponseArchiveName = "ScanToolResponseArchive.ar";
constexpr const char* kResponseListKey = "ScanToolResponses";

bool isMissing(const OptionalText& carID) { return !carID || carID->empty(); }
}  // namespace

ScanToolResponseCacheManager& ScanToolResponseCacheManager::defaultCacheManager() {
  // Function-local statics are made once, under the compiler's lock.
  static ScanToolResponseCacheManager instance;
  return instance;
}

void ScanToolResponseCacheManager::addScanToolResponseForCar(const ScanToolResponsePtr& response,
                                                             const OptionalText& carID) {
  if (!response || isMissing(carID)) return;
  if (!_responseCache || !_responseCache->contains(*carID)) loadArchive(carID);
  auto list = _responseCache->find(*carID);
  if (list == _responseCache->end()) return;  // no documents folder or a refused identifier
  list->second.push_back(response);
  if (list->second.size() >= kFlushThreshold && flushResponsesToDisk(carID)) list->second.clear();
}

void ScanToolResponseCacheManager::loadArchive(const OptionalText& carID) {
  if (!_responseCache) _responseCache.emplace();
  if (isMissing(carID)) return;
  if (!carfolder::createFolder(carID)) return;
  auto folder = carfolder::pathForCarID(carID);
  if (!folder) return;
  ScanToolResponseList responses;
  for (const auto& record : readArchiveList(*folder / kResponseArchiveName, kResponseListKey)) {
    responses.push_back(ScanToolResponse::initWithCoder(record));
  }
  (*_responseCache)[*carID] = std::move(responses);
}

void ScanToolResponseCacheManager::persistArchiveForCar(const OptionalText& carID) {
  if (isMissing(carID) || !_responseCache) return;
  auto list = _responseCache->find(*carID);
  if (list == _responseCache->end()) return;
  if (!carfolder::createFolder(carID)) return;
  auto folder = carfolder::pathForCarID(carID);
  if (!folder) return;
  std::vector<KeyedArchive> records;
  records.reserve(list->second.size());
  for (const auto& response : list->second) response->encodeWithCoder(records.emplace_back());
  writeArchiveList(*folder / kResponseArchiveName, kResponseListKey, records);
}

void ScanToolResponseCacheManager::persistArchive() {
  if (!_responseCache) return;
  for (auto& [carID, responses] : *_responseCache) {
    if (flushResponsesToDisk(carID)) responses.clear();
    persistArchiveForCar(carID);
  }
}

bool ScanToolResponseCacheManager::flushResponsesToDisk(const OptionalText& carID) {
  if (isMissing(carID) || !_responseCache) return false;
  auto list = _responseCache->find(*carID);
  if (list == _responseCache->end()) return false;
  auto folder = carfolder::pathForCarID(carID);
  if (!folder) return false;

  const std::string json = uploadJsonText(list->second);
  LOG_DEBUG("Flushing %s", json.c_str());
  const std::time_t now = std::time(nullptr);
  auto written = placeUnderFreeName(
      *folder, [&](int attempt) { return uploadFileName(now, attempt); },
      [&](const std::filesystem::path& path) { return writeNewFileAtomically(path, json); });
  if (!written) LOG_ERROR("Could not write an upload file for car %s; %zu replies stay in memory", carID->c_str(),
                          list->second.size());
  return written.has_value();
}

bool ScanToolResponseCacheManager::unSynchronizedFilesForCarID(const OptionalText& carID) {
  return carfolder::hasUploadFiles(carID);
}

std::optional<ScanToolResponseList> ScanToolResponseCacheManager::responsesForCar(const OptionalText& carID) const {
  if (isMissing(carID) || !_responseCache) return std::nullopt;
  auto list = _responseCache->find(*carID);
  if (list == _responseCache->end()) return std::nullopt;
  return list->second;
}
