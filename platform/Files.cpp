#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

bool writeAll(int fd, const void* data, std::size_t length) {
  const auto* at = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::write(fd, at, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes a temporary file next to path; returns its name, or empty on failure.
std::filesystem::path writeTemporary(const std::filesystem::path& path, const void* data, std::size_t length,
                                     mode_t mode) {
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data, length) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(pattern.c_str());
    return {};
  }
  return pattern;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, const void* data, std::size_t length, mode_t mode) {
  auto temporary = writeTemporary(path, data, length, mode);
  if (temporary.empty()) return false;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  syncFolder(path.parent_path());
  return true;
}

bool writeNewFileAtomically(const std::filesystem::path& path, const std::string& text, mode_t mode) {
  auto temporary = writeTemporary(path, text.data(), text.size(), mode);
  if (temporary.empty()) return false;
  // link() refuses an existing target, so a waiting file is never replaced.
  bool ok = ::link(temporary.c_str(), path.c_str()) == 0;
  ::unlink(temporary.c_str());
  if (ok) syncFolder(path.parent_path());
  return ok;
}

std::optional<Bytes> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::ios_base::failure&) {  // a read error (a folder, EIO) raises from the stream buffer
    return std::nullopt;
  }
}

std::optional<std::string> readTextFile(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}
