#include "app/SettingsManager.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/CredentialStore.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/SerialStreams.h"

SettingsManager* g_defaultSettingsManager = nullptr;

namespace {

std::mutex g_creationLock;
std::atomic<bool> g_lastWriteSucceeded{true};

// Every setter writes inside a guarded block: a failing store keeps the old value.
template <typename Write>
void guardedWrite(const char* function, int line, Write write) {
  try {
    write(*KeyValueStore::standard());
    g_lastWriteSucceeded.store(true);
  } catch (const std::exception& error) {
    g_lastWriteSucceeded.store(false);
    diagnosticlog::writeException(function, line, error);
  }
}

void writeText(const char* function, int line, const char* key, const std::optional<std::string>& text) {
  guardedWrite(function, line, [&](KeyValueStore& store) {
    if (text) store.setValue(key, *text);
    else store.removeValue(key);
  });
}

}  // namespace

bool SettingsManager::lastWriteSucceeded() { return g_lastWriteSucceeded.load(); }

SettingsManager& SettingsManager::defaultManager() {
  std::lock_guard<std::mutex> hold(g_creationLock);
  if (g_defaultSettingsManager == nullptr) g_defaultSettingsManager = new SettingsManager();  // lives for the process
  return *g_defaultSettingsManager;
}

bool SettingsManager::debugLoggingEnabled() const { return KeyValueStore::standard()->boolValue(kDebugLoggingEnabledKey); }
void SettingsManager::setDebugLoggingEnabled(bool enabled) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kDebugLoggingEnabledKey, enabled); });
}

long long SettingsManager::scanToolPortNumber() const { return KeyValueStore::standard()->integerValue(kScanToolPortNumberKey); }
void SettingsManager::setScanToolPortNumber(long long port) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kScanToolPortNumberKey, port); });
}

std::optional<std::string> SettingsManager::scanToolIPAddress() const {
  return KeyValueStore::standard()->stringValue(kScanToolIPAddressKey);
}
void SettingsManager::setScanToolIPAddress(const std::optional<std::string>& address) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kScanToolIPAddressKey, address);
}

std::optional<std::string> SettingsManager::serverURL() const { return KeyValueStore::standard()->stringValue(kServerURLKey); }
void SettingsManager::setServerURL(const std::optional<std::string>& url) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kServerURLKey, url);
}

std::optional<std::string> SettingsManager::serverCAFile() const {
  return KeyValueStore::standard()->stringValue(kServerCAFileKey);
}
void SettingsManager::setServerCAFile(const std::optional<std::string>& path) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kServerCAFileKey, path);
}

std::optional<std::string> SettingsManager::username() const { return KeyValueStore::standard()->stringValue(kUsernameKey); }
void SettingsManager::setUsername(const std::optional<std::string>& name) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kUsernameKey, name);
}

std::optional<std::string> SettingsManager::password() const { return CredentialStore::standard()->secret(kPasswordKey); }
void SettingsManager::setPassword(const std::optional<std::string>& password) {
  try {
    if (!CredentialStore::standard()->setSecret(kPasswordKey, password)) {
      throw std::runtime_error("credential store refused the password");
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

bool SettingsManager::previouslyRun() const { return KeyValueStore::standard()->boolValue(kPreviouslyRunKey); }
void SettingsManager::setPreviouslyRun(bool run) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kPreviouslyRunKey, run); });
}

bool SettingsManager::useLocation() const { return KeyValueStore::standard()->boolValue(kUseLocationKey); }
void SettingsManager::setUseLocation(bool use) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kUseLocationKey, use); });
}

bool SettingsManager::fastPolling() const { return KeyValueStore::standard()->boolValue(kFastPollingKey); }
void SettingsManager::setFastPolling(bool fast) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kFastPollingKey, fast); });
}

bool SettingsManager::showAllParameters() const { return KeyValueStore::standard()->boolValue(kShowAllParametersKey); }
void SettingsManager::setShowAllParameters(bool all) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kShowAllParametersKey, all); });
}

bool SettingsManager::touchMode() const { return KeyValueStore::standard()->boolValue(kTouchModeKey); }
void SettingsManager::setTouchMode(bool touch) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kTouchModeKey, touch); });
}

bool SettingsManager::fuelEconomyInKilometresPerLitre() const {
  return KeyValueStore::standard()->boolValue(kFuelEconomyKilometresPerLitreKey);
}
void SettingsManager::setFuelEconomyInKilometresPerLitre(bool on) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kFuelEconomyKilometresPerLitreKey, on); });
}

bool SettingsManager::fuelEconomyInImperialGallons() const {
  return KeyValueStore::standard()->boolValue(kFuelEconomyImperialGallonsKey);
}
void SettingsManager::setFuelEconomyInImperialGallons(bool on) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kFuelEconomyImperialGallonsKey, on); });
}

bool SettingsManager::useMetric() const { return KeyValueStore::standard()->boolValue(kMetricPreferenceKey); }
void SettingsManager::setUseMetric(bool metric) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kMetricPreferenceKey, metric); });
}

std::string SettingsManager::scanToolConnection() const {
  bool serial = KeyValueStore::standard()->stringValue(kScanToolConnectionKey) == kScanToolConnectionSerial;
  return serial ? kScanToolConnectionSerial : kScanToolConnectionWifi;
}
void SettingsManager::setScanToolConnection(const std::string& kind) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kScanToolConnectionKey, kind);
}

std::string SettingsManager::nightMode() const {
  const std::optional<std::string> stored = KeyValueStore::standard()->stringValue(kNightModeKey);
  if (stored == kNightModeOn || stored == kNightModeFollowDesktop) return *stored;
  return kNightModeOff;
}
void SettingsManager::setNightMode(const std::string& mode) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kNightModeKey, mode);
}

std::optional<std::string> SettingsManager::scanToolSerialDevice() const {
  return KeyValueStore::standard()->stringValue(kScanToolSerialDeviceKey);
}
void SettingsManager::setScanToolSerialDevice(const std::optional<std::string>& path) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kScanToolSerialDeviceKey, path);
}

int SettingsManager::scanToolBaudRate() const {
  auto text = KeyValueStore::standard()->stringValue(kScanToolBaudRateKey);
  return parseSerialBaudRate(text.value_or("")).value_or(kDefaultSerialBaudRate);
}
void SettingsManager::setScanToolBaudRate(int baudRate) {
  writeText(__PRETTY_FUNCTION__, __LINE__, kScanToolBaudRateKey, serialBaudRateText(baudRate));
}

int SettingsManager::replyHistoryDays() const {
  auto value = KeyValueStore::standard()->value(kReplyHistoryDaysKey);
  if (!value || !value->is_number_integer()) return kDefaultReplyHistoryDays;
  auto days = value->get<long long>();
  return days >= 0 && days <= kMaxReplyHistoryDays ? static_cast<int>(days) : kDefaultReplyHistoryDays;
}
void SettingsManager::setReplyHistoryDays(int days) {
  guardedWrite(__PRETTY_FUNCTION__, __LINE__, [&](KeyValueStore& s) { s.setValue(kReplyHistoryDaysKey, days); });
}
