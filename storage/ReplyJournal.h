// A car folder's journals of cached replies that are not yet in an upload file.
//
// Replies wait in memory until a hundred have gathered; an in-car computer loses its
// power with the ignition. Each cached reply is therefore also appended to a journal
// at once (a killed process loses nothing written) and synced to disk within a second
// (a power cut loses at most that second). The next program that opens the stored cars
// turns what a journal holds into an upload file.
//
// Every program that records a car writes a journal of its own,
// "ScanToolResponseJournal-<pid>-<random>.log", and holds an exclusive flock() on it
// while it is open, so two recorders are as safe as one and no program recovers a
// journal that is still being written; the kernel drops the lock when the process dies,
// however it dies. "ScanToolResponseJournal.log", the one journal of earlier versions,
// is recovered like the others.
//
// One line per reply: eight hexadecimal digits of the CRC-32 of the JSON text, a blank,
// the reply's upload-file JSON object, a line feed. A torn or damaged line, or one that
// holds something other than a reply, is dropped on its own and never spoils the others.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/PacedSync.h"

class ReplyJournal : public std::enable_shared_from_this<ReplyJournal> {
 public:
  // Makes a journal of this program's in the car folder, after turning the journals that
  // no running program holds into upload files. None (ERROR line) when it cannot be made.
  static std::shared_ptr<ReplyJournal> open(const std::filesystem::path& carFolder);
  // An empty journal goes with it; one still holding replies stays for the next program.
  ~ReplyJournal();
  ReplyJournal(const ReplyJournal&) = delete;
  ReplyJournal& operator=(const ReplyJournal&) = delete;

  // Appends one reply; on disk within PacedSync::kInterval (a main run loop timer syncs the
  // last ones when no further reply comes). False when the write failed.
  bool append(const nlohmann::ordered_json& reply);
  // Empties the journal once every reply it holds is kept elsewhere (an upload file, the archive).
  void clear();
  bool isEmpty() const { return !_holdsReplies; }
  const std::filesystem::path& path() const { return _path; }

 private:
  ReplyJournal(int fd, std::filesystem::path path) : _fd(fd), _path(std::move(path)) {}
  void sync();

  int _fd;
  std::filesystem::path _path;
  bool _holdsReplies = false;
  PacedSync _sync;
};

// The journal line of a reply's JSON text: checksum, blank, text, line feed.
std::string replyJournalLineOfText(std::string_view json);

// "ScanToolResponseJournal.log" and "ScanToolResponseJournal-....log".
bool isReplyJournalFileName(const std::string& name);
// The journal files in a car folder, sorted.
std::vector<std::filesystem::path> replyJournalsIn(const std::filesystem::path& carFolder);
// True when a journal in the folder holds replies.
bool folderHasReplyJournal(const std::filesystem::path& carFolder);
// True when a running program holds a journal in the folder other than ownJournal
// (this program's, which it can close).
bool replyJournalIsHeld(const std::filesystem::path& carFolder, const std::filesystem::path& ownJournal = {});

// Each journal in the car folder that holds replies and that no running program holds
// becomes an upload file and goes. A journal whose upload file could not be written stays.
void recoverReplyJournalsInFolder(const std::filesystem::path& carFolder);
// The same for every car folder in the documents folder. Run when a program opens the
// stored cars (the application's start-up, drivanta-cli).
void recoverReplyJournals();
