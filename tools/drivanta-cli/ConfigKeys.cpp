#include "tools/drivanta-cli/ConfigKeys.h"

#include <nlohmann/json.hpp>

#include "app/SettingsManager.h"
#include "platform/KeyValueStore.h"
#include "platform/SerialStreams.h"
#include "platform/VisibleText.h"
#include "server/HttpMessage.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace cli {
namespace {

using Json = nlohmann::json;
// Text as typed -> the value to store; none when it is not a valid value.
using Parser = std::function<std::optional<Json>(const std::string&)>;
// A stored value -> its text; none when the stored type is wrong.
using Printer = std::function<std::optional<std::string>(const Json&)>;

std::string refusal(const std::string& text, const std::string& values) {
  std::string why = isValidUtf8(text) ? "" : " (not UTF-8 text)";
  return "not a valid value: \"" + visibleText(text) + "\"" + why + " (valid: " + values + ")";
}

// A setting under one key of the store. A stored value is valid when its text reads back
// as the very same value: one rule for config and for the commands that use it.
ConfigKey storedKey(std::string name, const char* storeKey, std::string values, std::string whenAbsent, Parser parse,
                    Printer print) {
  auto read = [name, storeKey, values, whenAbsent, parse, print]() -> StoredSetting {
    auto stored = KeyValueStore::standard()->value(storeKey);
    if (!stored) return {StoredSetting::State::NotSet, whenAbsent, {}};
    auto text = print(*stored);
    if (text) {
      auto again = parse(*text);
      if (again && *again == *stored) return {StoredSetting::State::Valid, *text, {}};
    }
    std::string shown = visibleText(stored->dump(-1, ' ', false, Json::error_handler_t::replace));
    return {StoredSetting::State::Invalid, shown,
            name + " holds " + shown + ", which is not valid (valid: " + values + "); change it with drivanta-cli config set " +
                name + " VALUE"};
  };
  auto set = [storeKey, values, parse](const std::string& text) -> std::optional<std::pair<std::string, int>> {
    auto value = parse(text);
    if (!value) return std::pair{refusal(text, values), kExitUsage};
    try {
      KeyValueStore::standard()->setValue(storeKey, *value);
    } catch (const std::exception& error) {
      return std::pair{std::string(error.what()), kExitFailed};
    }
    return std::nullopt;
  };
  auto unset = [storeKey] { KeyValueStore::standard()->removeValue(storeKey); };
  return {std::move(name), std::move(values), read, set, unset};
}

Printer textPrinter() {
  return [](const Json& stored) -> std::optional<std::string> {
    if (!stored.is_string()) return std::nullopt;
    return stored.get<std::string>();
  };
}

// One word for each of a few stored values ("on" for true, "serial" for "serial").
ConfigKey choiceKey(std::string name, const char* storeKey, std::string whenAbsent,
                    std::vector<std::pair<std::string, Json>> choices) {
  std::string values;
  for (const auto& [word, stored] : choices) values += (values.empty() ? "" : "|") + word;
  Parser parse = [choices](const std::string& text) -> std::optional<Json> {
    for (const auto& [word, stored] : choices)
      if (word == text) return stored;
    return std::nullopt;
  };
  Printer print = [choices](const Json& stored) -> std::optional<std::string> {
    for (const auto& [word, value] : choices)
      if (value == stored && value.type() == stored.type()) return word;
    return std::nullopt;
  };
  return storedKey(std::move(name), storeKey, values, std::move(whenAbsent), parse, print);
}

ConfigKey switchKey(std::string name, const char* storeKey) {
  return choiceKey(std::move(name), storeKey, "off", {{"on", true}, {"off", false}});
}

// A text setting stored as the text itself; valid tells the texts it takes.
ConfigKey textKey(std::string name, const char* storeKey, std::string values, std::function<bool(const std::string&)> valid) {
  Parser parse = [valid](const std::string& text) -> std::optional<Json> {
    if (!isValidUtf8(text) || !valid(text)) return std::nullopt;
    return text;
  };
  return storedKey(std::move(name), storeKey, std::move(values), "not set", parse, textPrinter());
}

// A whole number within [low, high], stored as a number; whenAbsent is what config shows
// when it was never set.
ConfigKey numberKey(std::string name, const char* storeKey, long low, long high, std::string whenAbsent = "not set") {
  Parser parse = [low, high](const std::string& text) -> std::optional<Json> {
    auto number = wholeNumber(text, low, high);
    if (!number) return std::nullopt;
    return *number;
  };
  Printer print = [](const Json& stored) -> std::optional<std::string> {
    if (!stored.is_number_integer()) return std::nullopt;
    return std::to_string(stored.get<long long>());
  };
  return storedKey(std::move(name), storeKey, std::to_string(low) + "-" + std::to_string(high), std::move(whenAbsent),
                   parse, print);
}

// Refuses an empty text, spaces, control characters and DEL. The cast matters where char is
// signed: without it the bytes of non-ASCII UTF-8 letters would be negative and fail the
// comparison with a space.
bool plainText(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  return true;
}

std::string baudValues() {
  std::string values;
  // Each rate brings its own bar, so rates 9600 and 38400 would give "9600|38400|auto" with no bar
  // missing or left over.
  for (int rate : serialBaudRates()) values += std::to_string(rate) + "|";
  return values + "auto";
}

std::vector<ConfigKey> makeKeys() {
  std::vector<ConfigKey> keys;
  keys.push_back(textKey("scanner.address", kScanToolIPAddressKey, "a host name or IP address", plainText));
  keys.push_back(numberKey("scanner.port", kScanToolPortNumberKey, 1, 65535));
  keys.push_back(switchKey("scanner.fast", kFastPollingKey));
  keys.push_back(choiceKey("scanner.connection", kScanToolConnectionKey, kScanToolConnectionWifi,
                           {{kScanToolConnectionWifi, kScanToolConnectionWifi}, {kScanToolConnectionSerial, kScanToolConnectionSerial}}));
  keys.push_back(textKey("scanner.device", kScanToolSerialDeviceKey, "a device path such as /dev/ttyUSB0",
                         [](const std::string& text) { return plainText(text) && text.front() == '/'; }));
  keys.push_back(storedKey("scanner.baud", kScanToolBaudRateKey, baudValues(), std::to_string(kDefaultSerialBaudRate),
                           [](const std::string& text) -> std::optional<Json> {
                             auto rate = parseSerialBaudRate(text);
                             if (!rate) return std::nullopt;
                             return serialBaudRateText(*rate);
                           },
                           textPrinter()));
  keys.push_back(choiceKey("units", kMetricPreferenceKey, "metric", {{"metric", true}, {"imperial", false}}));
  // The window's fuel-economy unit in each system, and its dashboard rows above PID 4E.
  keys.push_back(choiceKey("units.metric-economy", kFuelEconomyKilometresPerLitreKey, "l/100km",
                           {{"l/100km", false}, {"km/l", true}}));
  keys.push_back(choiceKey("units.imperial-economy", kFuelEconomyImperialGallonsKey, "us-gallons",
                           {{"us-gallons", false}, {"imperial-gallons", true}}));
  keys.push_back(switchKey("dashboard.all-parameters", kShowAllParametersKey));
  keys.push_back(switchKey("location", kUseLocationKey));
  keys.push_back(switchKey("debug-logging", kDebugLoggingEnabledKey));
  // Days the reply history keeps a reply for export once the server has it.
  keys.push_back(numberKey("history.days", kReplyHistoryDaysKey, 0, kMaxReplyHistoryDays,
                           std::to_string(kDefaultReplyHistoryDays)));
  keys.push_back(textKey("server", kServerURLKey, "an https URL",
                         [](const std::string& text) { return isHttpsURL(text) && plainText(text); }));
  // A certificate file trusted for the server besides the system's (a self-hosted server's own).
  keys.push_back(textKey("server.ca", kServerCAFileKey, "the absolute path of a PEM certificate file",
                         [](const std::string& text) { return plainText(text) && text.front() == '/'; }));
  keys.push_back(textKey("account.user", kUsernameKey, "a user name", [](const std::string& text) { return !text.empty(); }));
  // The password is never shown and is only set through "account set", which reads it from the terminal.
  keys.push_back({"account.password", "set with drivanta-cli account set --user U",
                  [] {
                    bool set = SettingsManager::defaultManager().password().has_value();
                    return StoredSetting{set ? StoredSetting::State::Valid : StoredSetting::State::NotSet,
                                         set ? "set" : "not set", {}};
                  },
                  nullptr, [] { SettingsManager::defaultManager().setPassword(std::nullopt); }});
  return keys;
}

}  // namespace

// Built at the first call and not changed afterwards, so pointers and references to its keys stay
// valid until the program ends.
const std::vector<ConfigKey>& configKeys() {
  static const std::vector<ConfigKey> keys = makeKeys();
  return keys;
}

// The name must match exactly, including case. The result points into the table, so the caller
// must not delete it, and it is null for an unknown name.
const ConfigKey* configKeyNamed(const std::string& name) {
  for (const auto& key : configKeys())
    if (key.name == name) return &key;
  return nullptr;
}

std::optional<std::string> validSetting(const std::string& name, std::string& problem) {
  const ConfigKey* key = configKeyNamed(name);
  if (key == nullptr) return std::nullopt;
  StoredSetting stored = key->read();
  if (stored.state == StoredSetting::State::Invalid) problem = "the setting " + stored.problem;
  if (stored.state != StoredSetting::State::Valid) return std::nullopt;
  return stored.text;
}

bool metricUnits(bool metricFlag, bool imperialFlag) {
  if (metricFlag) return true;
  if (imperialFlag) return false;
  // Never written (or not valid) means the command line's own default, metric; the settings screen writes false for imperial.
  std::string problem;
  return validSetting("units", problem).value_or("metric") == "metric";
}

}  // namespace cli
