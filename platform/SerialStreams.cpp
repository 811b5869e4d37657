#include "platform/SerialStreams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Log.h"
#include "platform/SerialPort.h"
#include "platform/StreamSides.h"
#include "platform/WaitReadable.h"

namespace {

// One open device shared by both streams; it closes when both streams are closed.
class SerialLine {
 public:
  SerialLine(std::string path, int baudRate) : _path(std::move(path)), _baudRate(baudRate) {}
  ~SerialLine() { serialport::closeSerialPort(_fd); }

  void open() {
    std::lock_guard<std::mutex> hold(_lock);
    if (_status != kStreamStatusNotOpen) return;
    serialport::OpenedPort opened = serialport::openSerialPort(_path, _baudRate);
    _fd = opened.fd;
    _error = opened.error;
    _status = opened.error ? kStreamStatusError : kStreamStatusOpen;
  }

  void closeSide() {
    std::lock_guard<std::mutex> hold(_lock);
    if (--_openSides > 0) return;
    serialport::closeSerialPort(_fd);
    _fd = -1;
    if (_status != kStreamStatusError) _status = kStreamStatusClosed;
  }

  StreamStatus status() {
    std::lock_guard<std::mutex> hold(_lock);
    return _status;
  }

  std::optional<PlatformError> error() const {
    std::lock_guard<std::mutex> hold(_lock);
    return _error;
  }

  // A hung-up line counts as readable: the read then finds the end.
  bool hasBytesAvailable() {
    std::lock_guard<std::mutex> hold(_lock);
    if (_status != kStreamStatusOpen) return false;
    pollfd probe{_fd, POLLIN, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }

  // Waits without holding the lock, so the other side can write meanwhile.
  bool waitForBytes(std::chrono::milliseconds timeout, int wakeFd) {
    int fd;
    {
      std::lock_guard<std::mutex> hold(_lock);
      if (_status != kStreamStatusOpen) return false;
      fd = _fd;
    }
    return waitReadable(fd, timeout, wakeFd);
  }

  bool hasSpaceAvailable() {
    std::lock_guard<std::mutex> hold(_lock);
    if (_status != kStreamStatusOpen) return false;
    pollfd probe{_fd, POLLOUT, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & POLLOUT) != 0;
  }

  ssize_t read(std::uint8_t* buffer, std::size_t capacity) {
    std::lock_guard<std::mutex> hold(_lock);
    if (_status != kStreamStatusOpen) return -1;
    ssize_t n = ::read(_fd, buffer, capacity);
    if (n == 0) lineEnded();
    if (n < 0) failed();
    return n;
  }

  ssize_t write(const std::uint8_t* bytes, std::size_t length) {
    std::lock_guard<std::mutex> hold(_lock);
    if (_status != kStreamStatusOpen) return -1;
    ssize_t n = ::write(_fd, bytes, length);
    if (n < 0) failed();
    return n;
  }

 private:
  // The other end hung up, or the device went away with its cable.
  void lineEnded() {
    LOG_INFO("The serial line %s has ended (adapter unplugged?)", _path.c_str());
    _status = kStreamStatusAtEnd;
  }

  void failed() {
    int code = errno;
    if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR) return;
    if (code == EIO || code == ENXIO || code == ENODEV) return lineEnded();
    _status = kStreamStatusError;
    _error = PlatformError{code, "NSPOSIXErrorDomain", _path + ": " + std::strerror(code)};
  }

  const std::string _path;
  const int _baudRate;
  mutable std::mutex _lock;
  int _fd = -1;
  int _openSides = 2;
  StreamStatus _status = kStreamStatusNotOpen;
  std::optional<PlatformError> _error;
};

}  // namespace

const std::vector<int>& serialBaudRates() {
  static const std::vector<int> rates{9600, 38400, 57600, 115200, 230400, 500000};
  return rates;
}

std::optional<int> parseSerialBaudRate(const std::string& text) {
  if (text == "auto") return kSerialBaudRateAuto;
  const auto& rates = serialBaudRates();
  for (int rate : rates) {
    if (text == std::to_string(rate)) return rate;
  }
  return std::nullopt;
}

std::string serialBaudRateText(int baudRate) {
  return baudRate == kSerialBaudRateAuto ? "auto" : std::to_string(baudRate);
}

StreamPair makeSerialStreamPair(const std::string& devicePath, int baudRate) {
  return streamsides::streamPairFor(std::make_shared<SerialLine>(devicePath, baudRate));
}
