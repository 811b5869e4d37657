// Replies held for the server, per car: in memory, in the car's
// "ScanToolResponseArchive.ar", and flushed in batches into JSON upload files in
// the car folder; until a flush, each cached reply is also in this program's journal
// of the car. Every reply and every upload file also goes to the reply history
// (storage/ReplyHistory.h), which keeps them for export after the upload files have gone
// to the server. Main thread only; the upload workers use storage/CarFolder.h.
//
// A write that fails (a full disk) is reported once (storage/StorageWriteFailure.h);
// the replies wait in memory, up to kMemoryLimit a car (later ones are dropped and
// counted), and a flush is tried again at most once every kFlushRetryInterval, so that
// a long recording on a full disk costs no more than one on a disk with room.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "scantool/ScanToolResponse.h"

class ReplyJournal;

class ScanToolResponseCacheManager {
 public:
  // A car's list is flushed into an upload file once it holds this many replies.
  static constexpr std::size_t kFlushThreshold = 100;
  static constexpr std::size_t kMemoryLimit = 100 * kFlushThreshold;
  static constexpr std::chrono::seconds kFlushRetryInterval{1};

  static ScanToolResponseCacheManager& defaultCacheManager();

  // Appends the reply to the car's list (loading its archive first), its journal and the
  // reply history, and flushes at 100. The window's screens and drivanta-cli record both
  // record through it.
  void addScanToolResponseForCar(const ScanToolResponsePtr& response, const OptionalText& carID);
  // Makes the car's list from its archive (an empty list when there is none).
  void loadArchive(const OptionalText& carID);
  // Writes the car's list to its archive, replacing the file atomically.
  void persistArchiveForCar(const OptionalText& carID);
  // For every car in memory: flush (emptying the list on success), then archive.
  void persistArchive();
  // Writes one new upload file from the car's list; true when written (the car's journal
  // is emptied then, and the reply history takes the file). Never replaces an existing
  // file. The list itself is left alone.
  bool flushResponsesToDisk(const OptionalText& carID);
  // True when the car folder holds at least one upload file (carfolder::hasUploadFiles).
  static bool unSynchronizedFilesForCarID(const OptionalText& carID);
  // A copy of the car's list, or none.
  std::optional<ScanToolResponseList> responsesForCar(const OptionalText& carID) const;
  // Forgets the car's replies in memory and closes this program's journal of it (the car goes).
  void forgetCar(const OptionalText& carID);
  // This program's open journal of the car, or an empty path.
  std::filesystem::path journalPathForCar(const OptionalText& carID) const;
  // Replies not kept in this process because memory was full while the disk was.
  std::size_t droppedResponses() const { return _droppedResponses; }

  // Tests only: forget every list and close the journals and the reply history as if
  // the process had restarted.
  void resetForTesting();

 private:
  ScanToolResponseCacheManager() = default;
  // The car's replies are all in an upload file or its archive: its journal is emptied.
  void repliesAreKeptElsewhere(const std::string& carID);
  void journalResponse(const std::string& carID, const nlohmann::ordered_json& reply);
  // Flushes (emptying the list) when the list is due and the last failure long enough ago.
  void flushWhenDue(const std::string& carID, ScanToolResponseList& list);

  std::optional<std::map<std::string, ScanToolResponseList>> _responseCache;
  // This program's journal of each car (storage/ReplyJournal.h), opened with the car's first reply.
  std::map<std::string, std::shared_ptr<ReplyJournal>> _journals;
  // Cars whose "ScanToolResponseArchive.ar" holds replies, as last read or written.
  std::set<std::string> _archiveHoldsReplies;
  // Cars whose last flush (or journal) failed: not before then again.
  std::map<std::string, std::chrono::steady_clock::time_point> _nextFlushAttempt;
  std::size_t _droppedResponses = 0;
};
