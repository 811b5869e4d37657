// The process-wide registry of connected accessories. Start-up makes it follow
// connections and load the accessories already there; it tells the program by
// notification when the GoLink adapter comes or goes. Main thread, except
// accessoryForProtocol, which the scan thread asks.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Notifications.h"
#include "platform/accessory/Accessory.h"

inline constexpr char kGoLinkScanToolConnectedNotification[] = "GoLinkScanToolConnectedNotification";
inline constexpr char kGoLinkScanToolDisconnectedNotification[] = "GoLinkScanToolDisconnectedNotification";
// An accessory whose name contains this is a GoLink adapter.
inline constexpr char kGoLinkAccessoryName[] = "iPhone OBD Viewer";

class EAController {
 public:
  static EAController& sharedController();

  void registerForNotifications();
  void loadConnectedAccessories();
  std::vector<AccessoryPtr> connectedAccessories() const;
  AccessoryPtr accessoryForProtocol(const std::string& protocolString) const;

  void _accessoryConnected(const Notification& notification);
  void _accessoryDisconnected(const Notification& notification);

 private:
  EAController() = default;

  mutable std::mutex _lock;  // the scan thread reads the list while the main thread changes it
  std::vector<AccessoryPtr> _connectedAccessoryList;
  bool _registered = false;
};
