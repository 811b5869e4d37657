// Accessories that live in this process (simulators, tests): each channel is a
// local socket pair; the other end goes to the handler, which plays the device.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/accessory/Accessory.h"

// The device's end of a channel; the descriptor closes when the last holder lets go.
class PeerChannel {
 public:
  explicit PeerChannel(int fd) : _fd(fd) {}
  ~PeerChannel();
  PeerChannel(const PeerChannel&) = delete;
  PeerChannel& operator=(const PeerChannel&) = delete;
  int fd() const { return _fd; }

 private:
  int _fd;
};

class InProcessAccessoryProvider : public AccessoryProvider {
 public:
  // Runs on the thread that opens the channel; it must not block.
  using ChannelHandler = std::function<void(std::shared_ptr<PeerChannel> peer, const std::string& protocolString)>;
  explicit InProcessAccessoryProvider(ChannelHandler handler) : _handler(std::move(handler)) {}

  int openChannel(const Accessory& accessory, const std::string& protocolString) override;

 private:
  ChannelHandler _handler;
};
