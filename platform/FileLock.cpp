#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {
int openLockFile(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}
}  // namespace

bool FileLock::lockDescriptorWithin(int fd, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::optional<FileLock> FileLock::tryLock(const std::filesystem::path& path) {
  return lockWithin(path, std::chrono::milliseconds(0));
}

std::optional<FileLock> FileLock::lockWithin(const std::filesystem::path& path, std::chrono::milliseconds wait) {
  int fd = openLockFile(path);
  if (fd < 0) return std::nullopt;
  if (!lockDescriptorWithin(fd, wait)) {
    ::close(fd);
    return std::nullopt;
  }
  return FileLock(fd);
}

FileLock::~FileLock() {
  if (_fd >= 0) ::close(_fd);
}
