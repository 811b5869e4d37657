#include "tools/drivanta-cli/ConfigKeys.h"

#include "app/SettingsManager.h"
#include "platform/KeyValueStore.h"
#include "platform/SerialStreams.h"
#include "server/HttpMessage.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace cli {
namespace {

SettingsManager& settings() { return SettingsManager::defaultManager(); }

std::string shown(const std::optional<std::string>& text) { return text && !text->empty() ? *text : "not set"; }
std::string onOff(bool on) { return on ? "on" : "off"; }

std::optional<bool> parseOnOff(const std::string& text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

std::optional<std::string> refused(const std::string& text, const std::string& values) {
  return "not a valid value: \"" + text + "\" (valid: " + values + ")";
}

// A boolean setting shown as on/off.
ConfigKey switchKey(std::string name, bool (SettingsManager::*get)() const, void (SettingsManager::*put)(bool)) {
  return {std::move(name), "on|off", [get] { return onOff((settings().*get)()); },
          [put](const std::string& text) -> std::optional<std::string> {
            auto on = parseOnOff(text);
            if (!on) return refused(text, "on|off");
            (settings().*put)(*on);
            return std::nullopt;
          },
          [put] { (settings().*put)(false); }};
}

// A text setting; check gives an error text for a value it refuses.
ConfigKey textKey(std::string name, std::string values, std::optional<std::string> (SettingsManager::*get)() const,
                  void (SettingsManager::*put)(const std::optional<std::string>&),
                  std::function<bool(const std::string&)> valid) {
  return {std::move(name), values, [get] { return shown((settings().*get)()); },
          [put, valid, values](const std::string& text) -> std::optional<std::string> {
            if (!valid(text)) return refused(text, values);
            (settings().*put)(text);
            return std::nullopt;
          },
          [put] { (settings().*put)(std::nullopt); }};
}

bool plainText(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  return true;
}

std::string baudValues() {
  std::string values;
  for (int rate : serialBaudRates()) values += std::to_string(rate) + "|";
  return values + "auto";
}

std::vector<ConfigKey> makeKeys() {
  std::vector<ConfigKey> keys;
  keys.push_back(textKey("scanner.address", "a host name or IP address", &SettingsManager::scanToolIPAddress,
                         &SettingsManager::setScanToolIPAddress, plainText));
  keys.push_back({"scanner.port", "1-65535",
                  [] {
                    long long port = settings().scanToolPortNumber();
                    return port > 0 ? std::to_string(port) : std::string("not set");
                  },
                  [](const std::string& text) -> std::optional<std::string> {
                    auto port = wholeNumber(text, 1, 65535);
                    if (!port) return refused(text, "1-65535");
                    settings().setScanToolPortNumber(*port);
                    return std::nullopt;
                  },
                  [] { settings().setScanToolPortNumber(0); }});
  keys.push_back(switchKey("scanner.fast", &SettingsManager::fastPolling, &SettingsManager::setFastPolling));
  keys.push_back({"scanner.connection", "wifi|serial", [] { return settings().scanToolConnection(); },
                  [](const std::string& text) -> std::optional<std::string> {
                    if (text != kScanToolConnectionWifi && text != kScanToolConnectionSerial) {
                      return refused(text, "wifi|serial");
                    }
                    settings().setScanToolConnection(text);
                    return std::nullopt;
                  },
                  [] { settings().setScanToolConnection(kScanToolConnectionWifi); }});
  keys.push_back(textKey("scanner.device", "a device path such as /dev/ttyUSB0", &SettingsManager::scanToolSerialDevice,
                         &SettingsManager::setScanToolSerialDevice,
                         [](const std::string& text) { return plainText(text) && text.front() == '/'; }));
  keys.push_back({"scanner.baud", baudValues(),
                  [] {
                    int rate = settings().scanToolBaudRate();
                    return rate == kSerialBaudRateAuto ? std::string("auto") : std::to_string(rate);
                  },
                  [](const std::string& text) -> std::optional<std::string> {
                    auto rate = parseSerialBaudRate(text);
                    if (!rate) return refused(text, baudValues());
                    settings().setScanToolBaudRate(*rate);
                    return std::nullopt;
                  },
                  [] { settings().setScanToolBaudRate(kDefaultSerialBaudRate); }});
  keys.push_back({"units", "metric|imperial", [] { return metricUnits(false, false) ? "metric" : "imperial"; },
                  [](const std::string& text) -> std::optional<std::string> {
                    if (text != "metric" && text != "imperial") return refused(text, "metric|imperial");
                    settings().setUseMetric(text == "metric");
                    return std::nullopt;
                  },
                  [] { KeyValueStore::standard()->removeValue(kMetricPreferenceKey); }});
  keys.push_back(switchKey("location", &SettingsManager::useLocation, &SettingsManager::setUseLocation));
  keys.push_back(switchKey("debug-logging", &SettingsManager::debugLoggingEnabled,
                           &SettingsManager::setDebugLoggingEnabled));
  // Days the reply history keeps a reply for export once the server has it.
  keys.push_back({"history.days", "0-" + std::to_string(kMaxReplyHistoryDays),
                  [] { return std::to_string(settings().replyHistoryDays()); },
                  [](const std::string& text) -> std::optional<std::string> {
                    auto days = wholeNumber(text, 0, kMaxReplyHistoryDays);
                    if (!days) return refused(text, "0-" + std::to_string(kMaxReplyHistoryDays));
                    settings().setReplyHistoryDays(static_cast<int>(*days));
                    return std::nullopt;
                  },
                  [] { KeyValueStore::standard()->removeValue(kReplyHistoryDaysKey); }});
  keys.push_back(textKey("server", "an https URL", &SettingsManager::serverURL, &SettingsManager::setServerURL,
                         [](const std::string& text) { return isHttpsURL(text) && plainText(text); }));
  keys.push_back(textKey("account.user", "a user name", &SettingsManager::username, &SettingsManager::setUsername,
                         [](const std::string& text) { return !text.empty(); }));
  // The password is never shown and is only set through "account set", which reads it from the terminal.
  keys.push_back({"account.password", "set with drivanta-cli account set --user U",
                  [] { return settings().password() ? "set" : "not set"; }, nullptr,
                  [] { settings().setPassword(std::nullopt); }});
  return keys;
}

}  // namespace

const std::vector<ConfigKey>& configKeys() {
  static const std::vector<ConfigKey> keys = makeKeys();
  return keys;
}

const ConfigKey* configKeyNamed(const std::string& name) {
  for (const auto& key : configKeys())
    if (key.name == name) return &key;
  return nullptr;
}

bool metricUnits(bool metricFlag, bool imperialFlag) {
  if (metricFlag) return true;
  if (imperialFlag) return false;
  // Never written means the command line's own default, metric; the settings screen writes false for imperial.
  return !KeyValueStore::standard()->value(kMetricPreferenceKey) || settings().useMetric();
}

}  // namespace cli
