#include "platform/WakeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

WakeSignal::WakeSignal() : _fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
  if (_fd >= 0) ::close(_fd);
}

void WakeSignal::raise() {
  const std::uint64_t one = 1;
  if (_fd >= 0) (void)!::write(_fd, &one, sizeof one);
}

void WakeSignal::clear() {
  std::uint64_t count;
  if (_fd >= 0) (void)!::read(_fd, &count, sizeof count);
}
