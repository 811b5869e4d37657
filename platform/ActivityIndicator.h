// The network activity indicator: on while at least one network request runs.
//
// begin() and end() come in pairs from any thread and may overlap; the indicator
// goes off only when the last running request ends. Each change of visibility is
// announced on the main thread as kNetworkActivityIndicatorChangedNotification,
// with the new visibility (bool) as the notification's object.
#pragma once

inline constexpr const char* kNetworkActivityIndicatorChangedNotification = "DrivantaNetworkActivityIndicatorChanged";

class NetworkActivityIndicator {
 public:
  static void begin();
  // An end() without a matching begin() is ignored.
  static void end();
  static bool isVisible();
};
