#include "storage/ReplyJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/UploadFile.h"

namespace {

constexpr std::size_t kChecksumDigits = 8;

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

std::string journalLine(const nlohmann::ordered_json& reply) {
  std::string json = reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return checksumText(json) + " " + json + "\n";
}

// The reply of one whole line, or none for a damaged one.
std::optional<nlohmann::ordered_json> replyOfLine(std::string_view line) {
  if (line.size() <= kChecksumDigits + 1 || line[kChecksumDigits] != ' ') return std::nullopt;
  std::string_view json = line.substr(kChecksumDigits + 1);
  if (line.substr(0, kChecksumDigits) != checksumText(json)) return std::nullopt;
  auto reply = nlohmann::ordered_json::parse(json, nullptr, false);
  if (!reply.is_object()) return std::nullopt;
  return reply;
}

bool writeAll(int fd, std::string_view text) {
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

// Turns the replies of a locked journal into one upload file, then empties it. A torn
// last line (no line feed) and damaged lines are dropped. False when the replies are
// still only in the journal.
bool recoverLocked(int fd, const std::filesystem::path& carFolder) {
  auto text = readAll(fd);
  if (!text) {
    LOG_ERROR("Could not read the reply journal in %s", carFolder.c_str());
    return false;
  }
  if (text->empty()) return true;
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
      LOG_ERROR("Could not write an upload file from the reply journal in %s; its %zu replies stay there",
                carFolder.c_str(), replies.size());
      return false;
    }
    LOG_INFO("Recovered %zu replies from the reply journal in %s into %s%s", replies.size(), carFolder.c_str(),
             written->filename().c_str(), torn ? "; the torn last line was dropped" : "");
  }
  if (damaged > 0) LOG_ERROR("Dropped %zu damaged lines of the reply journal in %s", damaged, carFolder.c_str());
  if (!emptyAndSync(fd)) return false;
  // What the history had not committed when the program ended comes in with them; only
  // now, so that a kill meanwhile cannot leave them in the journal as well as the file.
  if (written) {
    ReplyHistory::defaultHistory().addUploadFile(carFolder.filename().string(), written->filename().string(), replies);
  }
  return true;
}

// A recovery by another program holds the lock for milliseconds; a program recording
// the same car holds it for as long as it runs.
constexpr std::chrono::seconds kLockWait{2};

bool lockWithin(int fd, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The journal, made if needed; the folder is synced too, so that a new journal's name
// survives a power cut as well as its lines.
int openJournalFile(const std::filesystem::path& carFolder) {
  const int flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open((carFolder / ReplyJournal::kFileName).c_str(), flags, 0600);
  int folder = ::open(carFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return fd;
}

}  // namespace

std::shared_ptr<ReplyJournal> ReplyJournal::open(const std::filesystem::path& carFolder) {
  int fd = openJournalFile(carFolder);
  if (fd < 0) {
    LOG_ERROR("Could not open the reply journal in %s: %s", carFolder.c_str(), std::strerror(errno));
    return nullptr;
  }
  if (!lockWithin(fd, kLockWait)) {
    LOG_ERROR("The reply journal in %s is held by another program; this one keeps its replies without it",
              carFolder.c_str());
    ::close(fd);
    return nullptr;
  }
  if (!recoverLocked(fd, carFolder)) {
    // What could not be recovered stays; a torn last line must not swallow the first new one.
    auto text = readAll(fd);
    if (text && !text->empty() && text->back() != '\n') writeAll(fd, "\n");
  }
  return std::shared_ptr<ReplyJournal>(new ReplyJournal(fd, carFolder));
}

ReplyJournal::~ReplyJournal() {
  if (_sync.hasUnsyncedWrites()) ::fdatasync(_fd);
  ::close(_fd);  // also drops the lock
}

bool ReplyJournal::append(const nlohmann::ordered_json& reply) {
  if (!writeAll(_fd, journalLine(reply))) {
    LOG_ERROR("Could not append to the reply journal in %s: %s", _carFolder.c_str(), std::strerror(errno));
    return false;
  }
  _sync.wrote(weak_from_this(), [this] { sync(); });
  return true;
}

void ReplyJournal::clear() {
  if (!emptyAndSync(_fd)) LOG_ERROR("Could not empty the reply journal in %s", _carFolder.c_str());
  _sync.synced();
}

void ReplyJournal::sync() {
  if (::fdatasync(_fd) != 0) LOG_ERROR("Could not sync the reply journal in %s", _carFolder.c_str());
}

void recoverReplyJournals() {
  for (const auto& carID : carfolder::carIDsWithFolders()) {
    auto folder = carfolder::pathForCarID(carID);
    if (!folder) continue;
    const auto path = *folder / ReplyJournal::kFileName;
    std::error_code error;
    if (std::filesystem::file_size(path, error) == 0 || error) continue;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A journal that a running program holds is that program's to flush.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) recoverLocked(fd, *folder);
    ::close(fd);
  }
}
