/*
 * Runs two streams over one shared socket without blocking on it. open() queues the first events;
 * after that the loop polls the descriptor a stream offers, and descriptorIsReady() turns the
 * result into queued events for the delegate. The status gates this: unless it is open, reads and
 * writes return -1 and no descriptor is offered. Each stream gives up its side of the socket on
 * closing, and the second to do so closes the descriptor.
 */
#include "platform/accessory/AccessoryStreams.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

PlatformError errnoError() { return PlatformError{errno, "NSPOSIXErrorDomain", std::strerror(errno)}; }

// An interrupted call counts as "try again", not as a stream failure.
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

ChannelSocket::~ChannelSocket() {
  if (_fd >= 0) ::close(_fd);
}

// Leaves the descriptor open, so a stream on another thread keeps a valid number and simply reads
// the end.
void ChannelSocket::shutdown() {
  std::lock_guard<std::mutex> hold(_lock);
  if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
}

void ChannelSocket::closeSide() {
  std::lock_guard<std::mutex> hold(_lock);
  // The first close takes the count from 2 to 1 and returns; the second reaches 0 and closes. The
  // -1 then keeps shutdown() and the destructor off a number the system may have reused.
  if (--_openSides > 0 || _fd < 0) return;
  ::close(_fd);
  _fd = -1;
}

// --- input ---------------------------------------------------------------

AccessoryInputStream::~AccessoryInputStream() {
  // Detaches while the overrides the loop calls still exist; the base destructor's repeat then
  // finds no loop.
  removeFromCurrentThreadLoop();
  close();
}

void AccessoryInputStream::open() {
  if (_status != kStreamStatusNotOpen) return;
  _status = kStreamStatusOpen;  // the socket is connected already
  queueEvent(NSStreamEventOpenCompleted);
}

void AccessoryInputStream::close() {
  // Without this a repeated close would give up the other stream's side too.
  if (_status == kStreamStatusClosed) return;
  _status = kStreamStatusClosed;
  _socket->closeSide();
}

void AccessoryInputStream::failWithErrno() {
  _status = kStreamStatusError;
  _error = errnoError();
}

bool AccessoryInputStream::hasBytesAvailable() {
  if (_status != kStreamStatusOpen) return false;
  std::uint8_t probe;
  return ::recv(_socket->fd(), &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

ssize_t AccessoryInputStream::read(std::uint8_t* buffer, std::size_t capacity) {
  if (_status != kStreamStatusOpen) return -1;
  // -1 with the status still open means there is nothing to read yet; a real failure also sets the
  // error.
  ssize_t count = ::recv(_socket->fd(), buffer, capacity, MSG_DONTWAIT);
  if (count == 0) _status = kStreamStatusAtEnd;
  if (count < 0 && !wouldBlock()) failWithErrno();
  return count;
}

int AccessoryInputStream::pollDescriptor() const { return _status == kStreamStatusOpen ? _socket->fd() : -1; }

short AccessoryInputStream::pollInterest() const { return POLLIN; }

void AccessoryInputStream::descriptorIsReady(short) {
  // Look before reporting: readable can mean bytes, the end, or a failure.
  std::uint8_t probe;
  ssize_t count = ::recv(_socket->fd(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  if (count > 0) {
    queueEvent(NSStreamEventHasBytesAvailable);
  } else if (count == 0) {
    // Leaving the open state withdraws the descriptor; a socket at its end stays readable and
    // would report the end on every run.
    _status = kStreamStatusAtEnd;
    queueEvent(NSStreamEventEndEncountered);
  } else if (!wouldBlock()) {
    failWithErrno();
    queueEvent(NSStreamEventErrorOccurred);
  }
}

// --- output --------------------------------------------------------------

AccessoryOutputStream::~AccessoryOutputStream() {
  removeFromCurrentThreadLoop();
  close();
}

void AccessoryOutputStream::open() {
  if (_status != kStreamStatusNotOpen) return;
  _status = kStreamStatusOpen;
  queueEvent(NSStreamEventOpenCompleted);
  queueEvent(NSStreamEventHasSpaceAvailable);
}

void AccessoryOutputStream::close() {
  if (_status == kStreamStatusClosed) return;
  _status = kStreamStatusClosed;
  _socket->closeSide();
}

ssize_t AccessoryOutputStream::write(const std::uint8_t* bytes, std::size_t length) {
  if (_status != kStreamStatusOpen) return -1;
  // MSG_NOSIGNAL makes a vanished peer an error here instead of a SIGPIPE that could end the
  // process.
  ssize_t count = ::send(_socket->fd(), bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (count < 0 && wouldBlock()) count = 0;
  if (count < 0) {
    _status = kStreamStatusError;
    _error = errnoError();
    return -1;
  }
  // If 600 of 1000 bytes fit, 600 is returned and the loop watches for room to send the rest.
  if (static_cast<std::size_t>(count) < length) _waitingForSpace = true;
  return count;
}

bool AccessoryOutputStream::hasSpaceAvailable() {
  if (_status != kStreamStatusOpen) return false;
  pollfd probe{_socket->fd(), POLLOUT, 0};
  return ::poll(&probe, 1, 0) > 0 && (probe.revents & POLLOUT) != 0;
}

int AccessoryOutputStream::pollDescriptor() const {
  // An idle socket is nearly always writable, so polling it without a waiting write would keep the
  // loop spinning.
  return _status == kStreamStatusOpen && _waitingForSpace ? _socket->fd() : -1;
}

short AccessoryOutputStream::pollInterest() const { return POLLOUT; }

void AccessoryOutputStream::descriptorIsReady(short returnedEvents) {
  _waitingForSpace = false;
  if (returnedEvents & POLLOUT) queueEvent(NSStreamEventHasSpaceAvailable);
  else if (returnedEvents & (POLLERR | POLLHUP)) queueEvent(NSStreamEventErrorOccurred);
}
