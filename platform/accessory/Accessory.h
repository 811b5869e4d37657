// Accessories: devices that a provider makes reachable (in place of the phone's
// accessory connector), each with a name, a connection identifier and the protocol
// strings it speaks. AccessoryManager lists them; AccessorySession opens a channel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Accessory;
class ChannelSocket;

class AccessoryDelegate {
 public:
  virtual ~AccessoryDelegate() = default;
  // Main thread.
  virtual void accessoryDidDisconnect(Accessory&) {}
};

// Where accessories come from and how their channels are made.
class AccessoryProvider {
 public:
  virtual ~AccessoryProvider() = default;
  // Our end of a new channel (a connected stream socket), or -1 when the provider refuses.
  virtual int openChannel(const Accessory& accessory, const std::string& protocolString) = 0;
};

class Accessory {
 public:
  Accessory(std::shared_ptr<AccessoryProvider> provider, std::string name, std::uint64_t connectionID,
            std::vector<std::string> protocolStrings)
      : _provider(std::move(provider)), _name(std::move(name)), _connectionID(connectionID),
        _protocolStrings(std::move(protocolStrings)) {}

  const std::string& name() const { return _name; }
  std::uint64_t connectionID() const { return _connectionID; }
  const std::vector<std::string>& protocolStrings() const { return _protocolStrings; }
  bool speaks(const std::string& protocolString) const;
  bool isConnected() const { return _connected.load(); }

  // Not owned; told on the main thread when the accessory goes away.
  void setDelegate(const std::weak_ptr<AccessoryDelegate>& delegate);
  std::shared_ptr<AccessoryDelegate> delegate() const;

 private:
  friend class AccessoryManager;
  friend class AccessorySession;
  int openChannel(const std::string& protocolString);
  void remember(const std::shared_ptr<ChannelSocket>& channel);
  void disconnect();  // ends every channel

  std::shared_ptr<AccessoryProvider> _provider;
  std::string _name;
  std::uint64_t _connectionID;
  std::vector<std::string> _protocolStrings;
  std::atomic<bool> _connected{true};

  mutable std::mutex _lock;
  std::weak_ptr<AccessoryDelegate> _delegate;
  std::vector<std::weak_ptr<ChannelSocket>> _channels;
};

using AccessoryPtr = std::shared_ptr<Accessory>;
