#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/StreamSides.h"
#include "platform/Streams.h"
#include "platform/WaitReadable.h"

namespace {

// One socket shared by both streams; it closes when both streams are closed.
class TcpConnection {
 public:
  TcpConnection(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int result = (port > 0 && port < 65536) ? ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) : EAI_SERVICE;
    if (result != 0 || found == nullptr) {
      fail(result, "kCFErrorDomainCFNetwork", result == EAI_SERVICE ? "invalid port" : ::gai_strerror(result));
      return;
    }
    std::memcpy(&_address, found->ai_addr, found->ai_addrlen);
    _addressLength = found->ai_addrlen;
    _family = found->ai_family;
    ::freeaddrinfo(found);
  }
  ~TcpConnection() {
    if (_fd >= 0) ::close(_fd);
  }

  void open() {
    std::lock_guard<std::mutex> hold(_lock);
    if (_status != kStreamStatusNotOpen) return;
    _fd = ::socket(_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_fd < 0) return failErrno();
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&_address), _addressLength) == 0) {
      _status = kStreamStatusOpen;
    } else if (errno == EINPROGRESS) {
      _status = kStreamStatusOpening;
    } else {
      failErrno();
    }
  }

  void closeSide() {
    std::lock_guard<std::mutex> hold(_lock);
    if (--_openSides > 0) return;
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    if (_status != kStreamStatusError) _status = kStreamStatusClosed;
  }

  StreamStatus status() {
    std::lock_guard<std::mutex> hold(_lock);
    if (_status == kStreamStatusOpening) {
      pollfd probe{_fd, POLLOUT, 0};
      if (::poll(&probe, 1, 0) > 0) {
        int problem = 0;
        socklen_t length = sizeof problem;
        ::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &problem, &length);
        if (problem == 0) {
          _status = kStreamStatusOpen;
        } else {
          errno = problem;
          failErrno();
        }
      }
    }
    return _status;
  }

  bool hasBytesAvailable() {
    if (status() != kStreamStatusOpen) return false;
    std::lock_guard<std::mutex> hold(_lock);
    pollfd probe{_fd, POLLIN, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }

  bool waitForBytes(std::chrono::milliseconds timeout, int wakeFd) {
    if (status() != kStreamStatusOpen) return false;
    int fd;
    {
      std::lock_guard<std::mutex> hold(_lock);
      fd = _fd;
    }
    return waitReadable(fd, timeout, wakeFd);
  }

  ssize_t read(std::uint8_t* buffer, std::size_t capacity) {
    if (status() != kStreamStatusOpen) return -1;
    std::lock_guard<std::mutex> hold(_lock);
    ssize_t n = ::recv(_fd, buffer, capacity, 0);
    if (n == 0) _status = kStreamStatusAtEnd;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) failErrno();
    return n;
  }

  bool hasSpaceAvailable() {
    if (status() != kStreamStatusOpen) return false;
    std::lock_guard<std::mutex> hold(_lock);
    pollfd probe{_fd, POLLOUT, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & POLLOUT) != 0;
  }

  ssize_t write(const std::uint8_t* bytes, std::size_t length) {
    if (status() != kStreamStatusOpen) return -1;
    std::lock_guard<std::mutex> hold(_lock);
    ssize_t n = ::send(_fd, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) failErrno();
    return n;
  }

  std::optional<PlatformError> error() const {
    std::lock_guard<std::mutex> hold(_lock);
    return _error;
  }

 private:
  void fail(int code, const char* domain, const std::string& text) {
    _status = kStreamStatusError;
    _error = PlatformError{code, domain, text};
  }
  void failErrno() { fail(errno, "NSPOSIXErrorDomain", std::strerror(errno)); }

  mutable std::mutex _lock;
  sockaddr_storage _address{};
  socklen_t _addressLength = 0;
  int _family = AF_INET;
  int _fd = -1;
  int _openSides = 2;
  StreamStatus _status = kStreamStatusNotOpen;
  std::optional<PlatformError> _error;
};

}  // namespace

StreamPair makeTcpStreamPair(const std::string& host, int port) {
  return streamsides::streamPairFor(std::make_shared<TcpConnection>(host, port));
}
