#include "storage/ReplyJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/BoundedJson.h"
#include "platform/Log.h"
#include "platform/Uuid.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/UploadFile.h"

namespace {

constexpr std::size_t kChecksumDigits = 8;
constexpr const char* kJournalPrefix = "ScanToolResponseJournal";
constexpr const char* kJournalSuffix = ".log";
// A reply's JSON object is a few hundred bytes; a line far longer is not one.
constexpr JsonBounds kJournalLineBounds{64 * 1024, 4};

// CRC-32 (IEEE 802.3, as zlib computes it): catches a line that a power cut left half
// written or filled with stale blocks, which could otherwise still read as JSON.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = makeCrcTable();

std::uint32_t crc32(std::string_view text) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char byte : text) c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string checksumText(std::string_view text) {
  char digits[kChecksumDigits + 1];
  std::snprintf(digits, sizeof digits, "%08x", crc32(text));
  return digits;
}


// The reply of one whole line, or none for a damaged or foreign one.
std::optional<nlohmann::ordered_json> replyOfLine(std::string_view line) {
  if (line.size() <= kChecksumDigits + 1 || line[kChecksumDigits] != ' ') return std::nullopt;
  std::string_view json = line.substr(kChecksumDigits + 1);
  if (line.substr(0, kChecksumDigits) != checksumText(json)) return std::nullopt;
  std::string refusal;
  auto reply = parseBoundedOrderedJson(json, kJournalLineBounds, refusal);
  if (!reply || !isUploadReplyObject(*reply)) return std::nullopt;
  return reply;
}

bool writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> readAll(int fd) {
  std::string text;
  char buffer[65536];
  if (::lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

bool emptyAndSync(int fd) { return ::ftruncate(fd, 0) == 0 && ::fdatasync(fd) == 0; }

void syncFolderOf(const std::filesystem::path& file) {
  int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// Turns the replies of a locked journal into one upload file, then removes it. A torn
// last line (no line feed) and damaged lines are dropped. False when the replies are
// still only in the journal.
bool recoverLocked(int fd, const std::filesystem::path& journal) {
  const auto carFolder = journal.parent_path();
  auto text = readAll(fd);
  if (!text) {
    LOG_ERROR("Could not read the reply journal %s", journal.c_str());
    return false;
  }
  nlohmann::ordered_json replies = nlohmann::ordered_json::array();
  std::size_t damaged = 0;
  std::string_view rest = *text;
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    if (auto reply = replyOfLine(rest.substr(0, end))) replies.push_back(std::move(*reply));
    else ++damaged;
    rest.remove_prefix(end + 1);
  }
  const bool torn = !rest.empty();
  std::optional<std::filesystem::path> written;
  if (!replies.empty()) {
    written = writeUploadFile(carFolder, uploadJsonTextOfObjects(replies));
    if (!written) {
      LOG_ERROR("Could not write an upload file from the reply journal %s; its %zu replies stay there",
                journal.c_str(), replies.size());
      return false;
    }
    LOG_INFO("Recovered %zu replies from the reply journal %s into %s%s", replies.size(), journal.c_str(),
             written->filename().c_str(), torn ? "; the torn last line was dropped" : "");
  }
  if (damaged > 0) LOG_ERROR("Dropped %zu damaged lines of the reply journal %s", damaged, journal.c_str());
  // Emptied before it goes: a program that opened it meanwhile finds nothing to recover twice.
  if (!emptyAndSync(fd)) return false;
  ::unlink(journal.c_str());
  syncFolderOf(journal);
  // What the history had not committed when the program ended comes in with them; only
  // now, so that a kill meanwhile cannot leave them in the journal as well as the file.
  if (written) {
    ReplyHistory::defaultHistory().addUploadFile(carFolder.filename().string(), written->filename().string(), replies);
  }
  return true;
}

// The journal opened and locked when no other holder has it (a program writing it, or
// recovering it at this moment); -1 otherwise.
int lockedJournal(const std::filesystem::path& journal) {
  int fd = ::open(journal.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void recoverJournalFile(const std::filesystem::path& journal) {
  int fd = lockedJournal(journal);
  if (fd < 0) return;
  recoverLocked(fd, journal);
  ::close(fd);
}

// A new journal under a name of its own, locked before the name appears, so that no
// recovery ever takes it for one left behind.
std::optional<std::pair<int, std::filesystem::path>> makeOwnJournal(const std::filesystem::path& carFolder) {
  const std::string name = std::string(kJournalPrefix) + "-" + std::to_string(::getpid()) + "-" +
                           makeUUIDString().substr(0, 8) + kJournalSuffix;
  const auto path = carFolder / name;
  const auto making = carFolder / ("." + name + ".new");
  int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(making.c_str(), path.c_str()) != 0) {
    ::unlink(making.c_str());
    ::close(fd);
    return std::nullopt;
  }
  // The folder is synced too, so that the journal's name survives a power cut as well as its lines.
  syncFolderOf(path);
  return std::pair{fd, path};
}

}  // namespace

std::string replyJournalLineOfText(std::string_view json) {
  return checksumText(json) + " " + std::string(json) + "\n";
}

bool isReplyJournalFileName(const std::string& name) {
  const std::string bare = std::string(kJournalPrefix) + kJournalSuffix;
  const std::string suffix = kJournalSuffix;
  return name == bare || (name.rfind(std::string(kJournalPrefix) + "-", 0) == 0 && name.size() > bare.size() + 1 &&
                          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                          name.find('/') == std::string::npos);
}

std::vector<std::filesystem::path> replyJournalsIn(const std::filesystem::path& carFolder) {
  std::vector<std::filesystem::path> journals;
  std::error_code error;
  for (std::filesystem::directory_iterator it(carFolder, error), end; !error && it != end; it.increment(error)) {
    if (isReplyJournalFileName(it->path().filename().string()) && it->is_regular_file(error)) {
      journals.push_back(it->path());
    }
  }
  std::sort(journals.begin(), journals.end());
  return journals;
}

bool folderHasReplyJournal(const std::filesystem::path& carFolder) {
  for (const auto& journal : replyJournalsIn(carFolder)) {
    std::error_code error;
    if (std::filesystem::file_size(journal, error) > 0 && !error) return true;
  }
  return false;
}

bool replyJournalIsHeld(const std::filesystem::path& carFolder, const std::filesystem::path& ownJournal) {
  for (const auto& journal : replyJournalsIn(carFolder)) {
    if (journal == ownJournal) continue;
    int fd = lockedJournal(journal);
    if (fd < 0 && std::filesystem::exists(journal)) return true;
    if (fd >= 0) ::close(fd);
  }
  return false;
}

void recoverReplyJournalsInFolder(const std::filesystem::path& carFolder) {
  for (const auto& journal : replyJournalsIn(carFolder)) recoverJournalFile(journal);
}

void recoverReplyJournals() {
  for (const auto& carID : carfolder::carIDsWithFolders()) {
    if (auto folder = carfolder::pathForCarID(carID)) recoverReplyJournalsInFolder(*folder);
  }
}

std::shared_ptr<ReplyJournal> ReplyJournal::open(const std::filesystem::path& carFolder) {
  recoverReplyJournalsInFolder(carFolder);
  auto made = makeOwnJournal(carFolder);
  if (!made) {
    LOG_ERROR("Could not make a reply journal in %s: %s", carFolder.c_str(), std::strerror(errno));
    return nullptr;
  }
  return std::shared_ptr<ReplyJournal>(new ReplyJournal(made->first, made->second));
}

ReplyJournal::~ReplyJournal() {
  if (!_holdsReplies) {
    ::unlink(_path.c_str());  // while still locked: nobody is recovering it
  } else if (_sync.hasUnsyncedWrites()) {
    ::fdatasync(_fd);
  }
  ::close(_fd);  // also drops the lock
}

bool ReplyJournal::append(const nlohmann::ordered_json& reply) {
  const std::string line =
      replyJournalLineOfText(reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  const off_t before = ::lseek(_fd, 0, SEEK_END);
  if (!writeWhole(_fd, line)) {
    // Half a line would spoil the next one: the journal goes back to its last whole line.
    const int error = errno;
    if (before >= 0 && ::ftruncate(_fd, before) != 0) LOG_ERROR("Could not cut the reply journal %s back", _path.c_str());
    errno = error;
    return false;
  }
  _holdsReplies = true;
  _sync.wrote(weak_from_this(), [this] { sync(); });
  return true;
}

void ReplyJournal::clear() {
  if (!emptyAndSync(_fd)) {
    LOG_ERROR("Could not empty the reply journal %s", _path.c_str());
    return;
  }
  _holdsReplies = false;
  _sync.synced();
}

void ReplyJournal::sync() {
  if (::fdatasync(_fd) != 0) LOG_ERROR("Could not sync the reply journal %s", _path.c_str());
}
