// The application's user settings, each under a fixed key of the key-value store;
// the password lives in the credential store. No copies: every read asks the store.
#pragma once

#include <optional>
#include <string>

class SettingsManager {
 public:
  // The one instance, made on first use under a lock.
  static SettingsManager& defaultManager();

  SettingsManager(const SettingsManager&) = delete;
  SettingsManager& operator=(const SettingsManager&) = delete;

  // False when the last change could not be stored (a full disk): the old value stays.
  static bool lastWriteSucceeded();

  bool debugLoggingEnabled() const;
  void setDebugLoggingEnabled(bool enabled);
  long long scanToolPortNumber() const;
  void setScanToolPortNumber(long long port);
  std::optional<std::string> scanToolIPAddress() const;
  void setScanToolIPAddress(const std::optional<std::string>& address);
  std::optional<std::string> serverURL() const;
  void setServerURL(const std::optional<std::string>& url);
  // A certificate file (PEM: a CA or a self-signed server certificate) trusted for the
  // server in addition to the system's trust store; none for the system's alone.
  std::optional<std::string> serverCAFile() const;
  void setServerCAFile(const std::optional<std::string>& path);
  std::optional<std::string> username() const;
  void setUsername(const std::optional<std::string>& name);
  std::optional<std::string> password() const;
  void setPassword(const std::optional<std::string>& password);
  bool previouslyRun() const;
  void setPreviouslyRun(bool run);
  bool useLocation() const;
  void setUseLocation(bool use);
  bool useMetric() const;
  void setUseMetric(bool metric);
  // Scans paced by the adapter's replies instead of the fixed pauses; off by default.
  bool fastPolling() const;
  void setFastPolling(bool fast);
  // The dashboard lists the parameters above 0x4E too; off by default.
  bool showAllParameters() const;
  void setShowAllParameters(bool all);
  // Fuel economy in km/L instead of L/100 km (metric units), in imperial instead of US
  // gallons (imperial units); both off by default.
  bool fuelEconomyInKilometresPerLitre() const;
  void setFuelEconomyInKilometresPerLitre(bool on);
  bool fuelEconomyInImperialGallons() const;
  void setFuelEconomyInImperialGallons(bool on);
  // The window on a touch panel without a keyboard: an on-screen keyboard for text
  // fields, from the next start on; off by default.
  bool touchMode() const;
  void setTouchMode(bool touch);
  // How the ELM327 tool reaches its adapter: kScanToolConnectionWifi (also when never
  // written or unknown) or kScanToolConnectionSerial.
  std::string scanToolConnection() const;
  void setScanToolConnection(const std::string& kind);
  // The serial device of a USB or Bluetooth adapter (/dev/ttyUSB0, /dev/rfcomm0, a
  // /dev/serial/by-id name); none until one is chosen.
  std::optional<std::string> scanToolSerialDevice() const;
  void setScanToolSerialDevice(const std::optional<std::string>& path);
  // One of serialBaudRates() or kSerialBaudRateAuto; 38400 when never written or unknown.
  // Stored as its text ("38400", "auto").
  int scanToolBaudRate() const;
  void setScanToolBaudRate(int baudRate);
  // Days a recorded reply stays in the reply history after its upload (0: none);
  // kDefaultReplyHistoryDays when never written or not a whole number from 0 to kMaxReplyHistoryDays.
  int replyHistoryDays() const;
  void setReplyHistoryDays(int days);
  // The live screens' dark look: kNightModeOff (also when never written or unknown: the
  // daytime look stays unless the user chooses), kNightModeOn or kNightModeFollowDesktop.
  std::string nightMode() const;
  void setNightMode(const std::string& mode);

 private:
  SettingsManager() = default;
};

extern SettingsManager* g_defaultSettingsManager;

inline constexpr const char* kDebugLoggingEnabledKey = "QuenmarshDebugLoggingEnabledKey";
inline constexpr const char* kScanToolPortNumberKey = "QuenmarshScanToolPortNumberKey";
inline constexpr const char* kScanToolIPAddressKey = "QuenmarshScanToolIPAddressKey";
inline constexpr const char* kServerURLKey = "QuenmarshServerURLKey";
inline constexpr const char* kServerCAFileKey = "DrivantaServerCAFileKey";
inline constexpr const char* kUsernameKey = "QuenmarshUsernameKey";
inline constexpr const char* kPasswordKey = "QuenmarshPasswordKey";
inline constexpr const char* kPreviouslyRunKey = "QuenmarshPreviouslyRunKey";
inline constexpr const char* kUseLocationKey = "QuenmarshScanToolUseLocationKey";
inline constexpr const char* kMetricPreferenceKey = "QuenmarshMetricPreferenceKey";
inline constexpr const char* kFastPollingKey = "QuenmarshScanToolFastPollingKey";
inline constexpr const char* kShowAllParametersKey = "QuenmarshShowAllParametersKey";
inline constexpr const char* kFuelEconomyKilometresPerLitreKey = "QuenmarshFuelEconomyKilometresPerLitreKey";
inline constexpr const char* kFuelEconomyImperialGallonsKey = "QuenmarshFuelEconomyImperialGallonsKey";
inline constexpr const char* kScanToolConnectionKey = "QuenmarshScanToolConnectionKey";
inline constexpr const char* kScanToolSerialDeviceKey = "QuenmarshScanToolSerialDeviceKey";
inline constexpr const char* kScanToolBaudRateKey = "QuenmarshScanToolBaudRateKey";
inline constexpr const char* kTouchModeKey = "DrivantaTouchModeKey";
inline constexpr const char* kReplyHistoryDaysKey = "QuenmarshReplyHistoryDaysKey";
inline constexpr const char* kNightModeKey = "DrivantaNightModeKey";

inline constexpr int kDefaultReplyHistoryDays = 365;
inline constexpr int kMaxReplyHistoryDays = 36500;

inline constexpr const char* kScanToolConnectionWifi = "wifi";
inline constexpr const char* kScanToolConnectionSerial = "serial";

inline constexpr const char* kNightModeOff = "off";
inline constexpr const char* kNightModeOn = "on";
inline constexpr const char* kNightModeFollowDesktop = "desktop";
