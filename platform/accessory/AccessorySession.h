// A channel to one accessory for one protocol string: a pair of byte streams.
#pragma once

#include <memory>
#include <string>

#include "platform/accessory/Accessory.h"
#include "platform/accessory/AccessoryStreams.h"

class AccessorySession {
 public:
  // None when the accessory is gone, does not speak the protocol, or its provider refuses.
  static std::unique_ptr<AccessorySession> open(const AccessoryPtr& accessory, const std::string& protocolString);

  const AccessoryPtr& accessory() const { return _accessory; }
  const std::string& protocolString() const { return _protocolString; }
  const std::shared_ptr<AccessoryInputStream>& inputStream() const { return _inputStream; }
  const std::shared_ptr<AccessoryOutputStream>& outputStream() const { return _outputStream; }

 private:
  AccessorySession(AccessoryPtr accessory, std::string protocolString, int fd);

  AccessoryPtr _accessory;
  std::string _protocolString;
  std::shared_ptr<AccessoryInputStream> _inputStream;
  std::shared_ptr<AccessoryOutputStream> _outputStream;
};
