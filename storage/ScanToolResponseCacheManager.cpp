#include "storage/ScanToolResponseCacheManager.h"

#include "platform/Log.h"
#include "storage/ArchiveFile.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/ReplyJournal.h"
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

void ScanToolResponseCacheManager::resetForTesting() {
  _responseCache.reset();
  _journals.clear();
  _archiveHoldsReplies.clear();
  ReplyHistory::defaultHistory().resetForTesting();
}

void ScanToolResponseCacheManager::addScanToolResponseForCar(const ScanToolResponsePtr& response,
                                                             const OptionalText& carID) {
  if (!response || isMissing(carID)) return;
  if (!_responseCache || !_responseCache->contains(*carID)) loadArchive(carID);
  auto list = _responseCache->find(*carID);
  if (list == _responseCache->end()) return;  // no documents folder or a refused identifier
  list->second.push_back(response);
  const auto reply = response->proxyForJson();
  auto journal = _journals.find(*carID);
  if (journal != _journals.end()) journal->second->append(reply);
  ReplyHistory::defaultHistory().addReply(*carID, reply);
  if (list->second.size() >= kFlushThreshold && flushResponsesToDisk(carID)) {
    list->second.clear();
    // The archive's replies went into the upload file too; left there they would come back.
    if (_archiveHoldsReplies.contains(*carID)) persistArchiveForCar(carID);
  }
}

void ScanToolResponseCacheManager::repliesAreKeptElsewhere(const std::string& carID) {
  auto journal = _journals.find(carID);
  if (journal != _journals.end()) journal->second->clear();
}

void ScanToolResponseCacheManager::loadArchive(const OptionalText& carID) {
  if (!_responseCache) _responseCache.emplace();
  if (isMissing(carID)) return;
  if (!carfolder::createFolder(carID)) return;
  auto folder = carfolder::pathForCarID(carID);
  if (!folder) return;
  if (!_journals.contains(*carID)) {
    if (auto journal = ReplyJournal::open(*folder)) _journals[*carID] = std::move(journal);
  }
  ScanToolResponseList responses;
  auto records = readArchiveList(*folder / kResponseArchiveName, kResponseListKey, "starting with an empty list");
  for (const auto& record : records.value_or(std::vector<KeyedArchive>{})) {
    responses.push_back(ScanToolResponse::initWithCoder(record));
  }
  if (responses.empty()) _archiveHoldsReplies.erase(*carID);
  else _archiveHoldsReplies.insert(*carID);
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
  if (!writeArchiveList(*folder / kResponseArchiveName, kResponseListKey, records)) return;
  if (records.empty()) _archiveHoldsReplies.erase(*carID);
  else _archiveHoldsReplies.insert(*carID);
  repliesAreKeptElsewhere(*carID);
}

void ScanToolResponseCacheManager::persistArchive() {
  if (!_responseCache) return;
  for (auto& [carID, responses] : *_responseCache) {
    if (flushResponsesToDisk(carID)) responses.clear();
    persistArchiveForCar(carID);
  }
  ReplyHistory::defaultHistory().writePending();  // a failed flush leaves replies that wait for it
}

bool ScanToolResponseCacheManager::flushResponsesToDisk(const OptionalText& carID) {
  if (isMissing(carID) || !_responseCache) return false;
  auto list = _responseCache->find(*carID);
  if (list == _responseCache->end()) return false;
  auto folder = carfolder::pathForCarID(carID);
  if (!folder) return false;

  const auto replies = uploadObjects(list->second);
  const std::string json = uploadJsonTextOfObjects(replies);
  LOG_DEBUG("Flushing %s", json.c_str());
  auto written = writeUploadFile(*folder, json);
  if (!written) {
    LOG_ERROR("Could not write an upload file for car %s; %zu replies stay in memory", carID->c_str(),
              list->second.size());
    return false;
  }
  // The journal first: a kill while the history takes the file must not leave its
  // replies in the journal as well.
  repliesAreKeptElsewhere(*carID);
  ReplyHistory::defaultHistory().addUploadFile(*carID, written->filename().string(), replies);
  return true;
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
