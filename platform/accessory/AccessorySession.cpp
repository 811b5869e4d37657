/*
 * Turns an accepted channel descriptor into a session whose two streams share one socket; a
 * refusal yields no session.
 */
#include "platform/accessory/AccessorySession.h"

std::unique_ptr<AccessorySession> AccessorySession::open(const AccessoryPtr& accessory,
                                                         const std::string& protocolString) {
  if (!accessory) return nullptr;
  int fd = accessory->openChannel(protocolString);
  if (fd < 0) return nullptr;
  return std::unique_ptr<AccessorySession>(new AccessorySession(accessory, protocolString, fd));
}

AccessorySession::AccessorySession(AccessoryPtr accessory, std::string protocolString, int fd)
    : _accessory(std::move(accessory)), _protocolString(std::move(protocolString)) {
  auto socket = std::make_shared<ChannelSocket>(fd);
  // Must come before the check below: disconnect() clears the flag and then takes the list, so
  // either it finds this socket or the check sees the flag down.
  _accessory->remember(socket);
  // Unplugged between the provider's answer and now: the channel ends at once.
  if (!_accessory->isConnected()) socket->shutdown();
  _inputStream = std::make_shared<AccessoryInputStream>(socket);
  _outputStream = std::make_shared<AccessoryOutputStream>(socket);
}
