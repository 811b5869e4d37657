#include "storage/ScanToolResponseCacheManager.h"

#include <cstring>

#include "platform/Log.h"
#include "storage/ArchiveFile.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/ReplyJournal.h"
#include "storage/StorageWriteFailure.h"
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
  _nextFlushAttempt.clear();
  _droppedResponses = 0;
  ReplyHistory::defaultHistory().resetForTesting();
}

void ScanToolResponseCacheManager::addScanToolResponseForCar(const ScanToolResponsePtr& response,
                                                             const OptionalText& carID) {
  if (!response || isMissing(carID)) return;
  if (!_responseCache || !_responseCache->contains(*carID)) loadArchive(carID);
  auto list = _responseCache->find(*carID);
  if (list == _responseCache->end()) return;  // no documents folder or a refused identifier
  if (list->second.size() >= kMemoryLimit) flushWhenDue(*carID, list->second);  // space may be back
  if (list->second.size() >= kMemoryLimit) {
    // Only while nothing can be written: the journal holds no reply that memory lacks.
    if (_droppedResponses++ == 0) {
      LOG_ERROR("%zu replies of car %s wait in memory for the disk; further ones are dropped", kMemoryLimit,
                carID->c_str());
    }
  } else {
    list->second.push_back(response);
    const auto reply = response->proxyForJson();
    journalResponse(*carID, reply);
    ReplyHistory::defaultHistory().addReply(*carID, reply);
  }
  flushWhenDue(*carID, list->second);
}

void ScanToolResponseCacheManager::journalResponse(const std::string& carID, const nlohmann::ordered_json& reply) {
  auto journal = _journals.find(carID);
  if (journal == _journals.end()) {
    // Opened with the car's first reply (again after persistArchive closed it), so that the car
    // is held only while it is recorded.
    // A journal that could not be made is tried again with the next flush, not at every reply.
    auto retry = _nextFlushAttempt.find(carID);
    if (retry != _nextFlushAttempt.end() && std::chrono::steady_clock::now() < retry->second) return;
    auto folder = carfolder::pathForCarID(carID);
    auto opened = folder ? ReplyJournal::open(*folder) : nullptr;
    if (!opened) {
      _nextFlushAttempt[carID] = std::chrono::steady_clock::now() + kFlushRetryInterval;
      reportRecordedDataNotWritten("Could not make a reply journal for car " + carID + "; the replies wait in memory");
      return;
    }
    journal = _journals.emplace(carID, std::move(opened)).first;
  }
  if (journal->second->append(reply)) return;
  reportRecordedDataNotWritten("Could not write to the reply journal " + journal->second->path().string() + ": " +
                               std::strerror(errno) + "; the replies wait in memory");
}

void ScanToolResponseCacheManager::flushWhenDue(const std::string& carID, ScanToolResponseList& list) {
  if (list.size() < kFlushThreshold) return;
  auto retry = _nextFlushAttempt.find(carID);
  const auto now = std::chrono::steady_clock::now();
  if (retry != _nextFlushAttempt.end() && now < retry->second) return;
  if (!flushResponsesToDisk(carID)) {
    // Counted from the failure, not the attempt: a flush of a long list that takes longer
    // than the interval must not be tried again at the very next reply.
    _nextFlushAttempt[carID] = std::chrono::steady_clock::now() + kFlushRetryInterval;
    return;
  }
  list.clear();
  // The archive's replies went into the upload file too; left there they would come back.
  if (_archiveHoldsReplies.contains(carID)) persistArchiveForCar(carID);
  if (retry != _nextFlushAttempt.end()) {
    _nextFlushAttempt.erase(retry);
    // Journals that could not be recovered while the disk was full can be now.
    if (auto folder = carfolder::pathForCarID(carID)) recoverReplyJournalsInFolder(*folder);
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
  if (!writeArchiveList(*folder / kResponseArchiveName, kResponseListKey, records)) {
    reportRecordedDataNotWritten("Could not write the reply archive of car " + *carID + "; " +
                                 std::to_string(records.size()) + " replies are only in memory and the journal");
    return;
  }
  if (records.empty()) _archiveHoldsReplies.erase(*carID);
  else _archiveHoldsReplies.insert(*carID);
  repliesAreKeptElsewhere(*carID);
}

void ScanToolResponseCacheManager::persistArchive() {
  if (!_responseCache) return;
  for (auto& [carID, responses] : *_responseCache) {
    if (flushResponsesToDisk(carID)) responses.clear();
    persistArchiveForCar(carID);
    // A journal with nothing in it is closed (and goes), so that the car is not held meanwhile.
    auto journal = _journals.find(carID);
    if (journal != _journals.end() && journal->second->isEmpty()) _journals.erase(journal);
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
    reportRecordedDataNotWritten("Could not write an upload file for car " + *carID + ": " + std::strerror(errno) +
                                 "; the replies wait in memory");
    return false;
  }
  recordedDataWritten();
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

std::filesystem::path ScanToolResponseCacheManager::journalPathForCar(const OptionalText& carID) const {
  if (isMissing(carID)) return {};
  auto journal = _journals.find(*carID);
  return journal == _journals.end() ? std::filesystem::path() : journal->second->path();
}

void ScanToolResponseCacheManager::forgetCar(const OptionalText& carID) {
  if (isMissing(carID)) return;
  if (_responseCache) _responseCache->erase(*carID);
  auto journal = _journals.find(*carID);
  if (journal != _journals.end()) {
    journal->second->clear();  // its replies go with the car
    _journals.erase(journal);
  }
  _archiveHoldsReplies.erase(*carID);
  _nextFlushAttempt.erase(*carID);
}
