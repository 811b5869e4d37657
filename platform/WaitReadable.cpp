#include "platform/WaitReadable.h"

#include <poll.h>

bool waitReadable(int fd, std::chrono::milliseconds timeout, int wakeFd) {
  pollfd probes[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const nfds_t count = wakeFd >= 0 ? 2 : 1;
  if (::poll(probes, count, static_cast<int>(timeout.count())) <= 0) return false;
  return (probes[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
