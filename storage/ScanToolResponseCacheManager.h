// Replies held for the server, per car: in memory, in the car's
// "ScanToolResponseArchive.ar", and flushed in batches into JSON upload files in
// the car folder; until a flush, each cached reply is also in the car's journal. Every
// reply and every upload file also goes to the reply history (storage/ReplyHistory.h),
// which keeps them for export after the upload files have gone to the server.
// Main thread only; the upload workers use storage/CarFolder.h.
#pragma once

#include <cstddef>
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

  // Tests only: forget every list and close the journals and the reply history as if
  // the process had restarted.
  void resetForTesting();

 private:
  ScanToolResponseCacheManager() = default;
  // The car's replies are all in an upload file or its archive: its journal is emptied.
  void repliesAreKeptElsewhere(const std::string& carID);

  std::optional<std::map<std::string, ScanToolResponseList>> _responseCache;
  // Each car's journal (storage/ReplyJournal.h), opened with its list and held open.
  std::map<std::string, std::shared_ptr<ReplyJournal>> _journals;
  // Cars whose "ScanToolResponseArchive.ar" holds replies, as last read or written.
  std::set<std::string> _archiveHoldsReplies;
};
