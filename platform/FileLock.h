// An exclusive flock() on a file that several programs of the user share, released when
// the object goes (or the process dies, however it dies).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

class FileLock {
 public:
  // The lock on path (made, mode 0600, if missing) when no other holder has it; none otherwise.
  static std::optional<FileLock> tryLock(const std::filesystem::path& path);
  // Waits up to wait for the lock; none after it (or when the file cannot be opened).
  static std::optional<FileLock> lockWithin(const std::filesystem::path& path, std::chrono::milliseconds wait);
  // Takes the lock on an open descriptor that the caller keeps; true when it is held.
  static bool lockDescriptorWithin(int fd, std::chrono::milliseconds wait);

  FileLock(FileLock&& other) noexcept : _fd(other._fd) { other._fd = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : _fd(fd) {}
  int _fd;
};
