#include "scantool/EAController.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/accessory/AccessoryManager.h"

namespace {

std::mutex g_sharedControllerLock;
EAController* g_sharedController = nullptr;

AccessoryPtr accessoryOf(const Notification& notification) {
  const auto* accessory = std::any_cast<AccessoryPtr>(&notification.object);
  return accessory ? *accessory : nullptr;
}

}  // namespace

EAController& EAController::sharedController() {
  std::lock_guard<std::mutex> hold(g_sharedControllerLock);
  if (!g_sharedController) g_sharedController = new EAController();  // never destroyed
  return *g_sharedController;
}

void EAController::registerForNotifications() {
  LOG_INFO("*** Registering for EA Notifications ***");
  if (_registered) return;  // a second call must not double every event
  _registered = true;
  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.addObserver(kAccessoryDidConnectNotification, [this](const Notification& n) { _accessoryConnected(n); });
  center.addObserver(kAccessoryDidDisconnectNotification, [this](const Notification& n) { _accessoryDisconnected(n); });
  AccessoryManager::sharedAccessoryManager().registerForLocalNotifications();
}

void EAController::loadConnectedAccessories() {
  std::vector<AccessoryPtr> current = AccessoryManager::sharedAccessoryManager().connectedAccessories();
  std::size_t count = current.size();
  {
    std::lock_guard<std::mutex> hold(_lock);
    _connectedAccessoryList = std::move(current);
  }
  LOG_DEBUG("Found %d connected accessories", static_cast<int>(count));
}

std::vector<AccessoryPtr> EAController::connectedAccessories() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _connectedAccessoryList;
}

AccessoryPtr EAController::accessoryForProtocol(const std::string& protocolString) const {
  std::lock_guard<std::mutex> hold(_lock);
  for (const auto& accessory : _connectedAccessoryList) {
    if (accessory->speaks(protocolString)) return accessory;
  }
  return nullptr;
}

void EAController::_accessoryConnected(const Notification& notification) {
  LOG_ENTRY();
  AccessoryPtr accessory = accessoryOf(notification);
  if (!accessory) return;
  {
    std::lock_guard<std::mutex> hold(_lock);
    // Loading the list and the notification of the same connection may both add it.
    bool known = std::any_of(_connectedAccessoryList.begin(), _connectedAccessoryList.end(),
                             [&](const AccessoryPtr& a) { return a->connectionID() == accessory->connectionID(); });
    if (!known) _connectedAccessoryList.push_back(accessory);
  }
  LOG_DEBUG("Found external accessory: %s", accessory->name().c_str());
  if (accessory->name().find(kGoLinkAccessoryName) != std::string::npos) {
    NotificationCenter::defaultCenter().post(kGoLinkScanToolConnectedNotification, this);
  }
}

void EAController::_accessoryDisconnected(const Notification& notification) {
  LOG_ENTRY();
  AccessoryPtr accessory = accessoryOf(notification);
  bool found = false;
  if (accessory) {
    std::lock_guard<std::mutex> hold(_lock);
    auto entry = std::find_if(_connectedAccessoryList.begin(), _connectedAccessoryList.end(),
                              [&](const AccessoryPtr& a) { return a->connectionID() == accessory->connectionID(); });
    if (entry != _connectedAccessoryList.end()) {
      _connectedAccessoryList.erase(entry);
      found = true;
    }
  }
  if (found) NotificationCenter::defaultCenter().post(kGoLinkScanToolDisconnectedNotification, this);
  else LOG_ERROR("could not find disconnected accessory in accessory list");
}
