/*
 * Keeps the list of connected accessories under a lock and announces changes through tasks posted
 * to the main run loop. Both connecting and disconnecting change the list first and post
 * afterwards, outside the lock.
 */
#include "platform/accessory/AccessoryManager.h"

#include <algorithm>

#include "platform/Notifications.h"
#include "platform/RunLoop.h"

AccessoryManager& AccessoryManager::sharedAccessoryManager() {
  static AccessoryManager* manager = new AccessoryManager();  // lives for the whole process
  return *manager;
}

std::vector<AccessoryPtr> AccessoryManager::connectedAccessories() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _accessories;
}

AccessoryPtr AccessoryManager::connectAccessory(std::shared_ptr<AccessoryProvider> provider, std::string name,
                                                std::vector<std::string> protocolStrings) {
  AccessoryPtr accessory;
  {
    std::lock_guard<std::mutex> hold(_lock);
    accessory = std::make_shared<Accessory>(std::move(provider), std::move(name), _nextConnectionID++,
                                            std::move(protocolStrings));
    _accessories.push_back(accessory);
  }
  // The task's own reference keeps the accessory alive until it runs. _notify is read then, not
  // now, so registering in between still gets the notification.
  mainRunLoop().post([this, accessory] {
    if (_notify.load()) NotificationCenter::defaultCenter().post(kAccessoryDidConnectNotification, this, accessory);
  });
  return accessory;
}

void AccessoryManager::disconnectAccessory(const AccessoryPtr& accessory) {
  if (!accessory) return;
  {
    std::lock_guard<std::mutex> hold(_lock);
    auto found = std::find(_accessories.begin(), _accessories.end(), accessory);
    // Whoever erases the entry goes on to disconnect; a second or concurrent call stops here, so
    // the delegate is told once.
    if (found == _accessories.end()) return;
    _accessories.erase(found);
  }
  accessory->disconnect();
  mainRunLoop().post([this, accessory] {
    if (auto delegate = accessory->delegate()) delegate->accessoryDidDisconnect(*accessory);
    if (_notify.load()) NotificationCenter::defaultCenter().post(kAccessoryDidDisconnectNotification, this, accessory);
  });
}
