// The process's list of connected accessories. Providers connect and disconnect
// them from any thread; the manager tells the rest of the program on the main
// thread: the accessory's delegate always, the two notifications once asked for.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/accessory/Accessory.h"

// Posted by the manager; the notification's object is the AccessoryPtr.
inline constexpr char kAccessoryDidConnectNotification[] = "AccessoryDidConnectNotification";
inline constexpr char kAccessoryDidDisconnectNotification[] = "AccessoryDidDisconnectNotification";

class AccessoryManager {
 public:
  static AccessoryManager& sharedAccessoryManager();

  std::vector<AccessoryPtr> connectedAccessories() const;
  // Starts (and stops) posting the connect and disconnect notifications.
  void registerForLocalNotifications() { _notify.store(true); }
  void unregisterForLocalNotifications() { _notify.store(false); }

  // Providers, any thread.
  AccessoryPtr connectAccessory(std::shared_ptr<AccessoryProvider> provider, std::string name,
                                std::vector<std::string> protocolStrings);
  // Ends its channels, drops it from the list and tells the delegate; harmless twice.
  void disconnectAccessory(const AccessoryPtr& accessory);

 private:
  AccessoryManager() = default;

  mutable std::mutex _lock;
  std::vector<AccessoryPtr> _accessories;
  std::uint64_t _nextConnectionID = 1;
  std::atomic<bool> _notify{false};
};
