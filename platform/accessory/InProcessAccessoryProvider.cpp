/*
 * Makes each channel a connected socket pair, returning one end and giving the other to the
 * handler, or closing it without one.
 */
#include "platform/accessory/InProcessAccessoryProvider.h"

#include <sys/socket.h>
#include <unistd.h>

PeerChannel::~PeerChannel() {
  if (_fd >= 0) ::close(_fd);
}

int InProcessAccessoryProvider::openChannel(const Accessory&, const std::string& protocolString) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  if (_handler) _handler(std::make_shared<PeerChannel>(ends[1]), protocolString);
  else ::close(ends[1]);
  return ends[0];
}
