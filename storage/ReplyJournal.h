// The car folder's journal of cached replies that are not yet in an upload file.
//
// Replies wait in memory until a hundred have gathered; an in-car computer loses its
// power with the ignition. Each cached reply is therefore also appended to
// "ScanToolResponseJournal.log" at once (a killed process loses nothing written) and
// synced to disk within a second (a power cut loses at most that second). The next
// program that opens the stored cars turns what a journal holds into an upload file.
//
// One line per reply: eight hexadecimal digits of the CRC-32 of the JSON text, a blank,
// the reply's upload-file JSON object, a line feed. A torn or damaged line is dropped
// on its own and never spoils the lines around it.
//
// While a program has a car's journal open it holds an exclusive flock() on it, so a
// second program never recovers a journal that is still being written; the kernel
// drops the lock when the process dies, however it dies.
#pragma once

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "storage/PacedSync.h"

class ReplyJournal : public std::enable_shared_from_this<ReplyJournal> {
 public:
  static constexpr const char* kFileName = "ScanToolResponseJournal.log";

  // Opens (or makes) the journal in the car folder and takes its lock, waiting while
  // another program recovers it. Replies that an earlier program left in it are first
  // turned into an upload file. None (ERROR line) when it cannot be opened.
  static std::shared_ptr<ReplyJournal> open(const std::filesystem::path& carFolder);
  ~ReplyJournal();
  ReplyJournal(const ReplyJournal&) = delete;
  ReplyJournal& operator=(const ReplyJournal&) = delete;

  // Appends one reply; on disk within PacedSync::kInterval (a main run loop timer syncs the
  // last ones when no further reply comes). False when the write failed.
  bool append(const nlohmann::ordered_json& reply);
  // Empties the journal once its replies are kept elsewhere (an upload file, the archive).
  void clear();

 private:
  ReplyJournal(int fd, std::filesystem::path carFolder) : _fd(fd), _carFolder(std::move(carFolder)) {}
  void sync();

  int _fd;
  std::filesystem::path _carFolder;
  PacedSync _sync;
};

// For every car folder in the documents folder: a journal that holds replies and that
// no running program holds becomes an upload file. Run when a program opens the stored
// cars (the application's start-up, drivanta-cli).
void recoverReplyJournals();
