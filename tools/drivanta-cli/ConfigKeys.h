// The settings that drivanta-cli config shows and changes, under short names
// ("scanner.address"), each mapped onto the application's settings store. Reading a
// stored value checks it with the same rule that setting it does, so config and the
// commands that use the settings agree on what is valid.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// A setting as stored now.
struct StoredSetting {
  enum class State { NotSet, Valid, Invalid };
  State state = State::NotSet;
  std::string text;     // as config shows it: "35001", "on", "not set", or the stored JSON when invalid
  std::string problem;  // when invalid: "scanner.port holds 70000, which is not valid (valid: 1-65535)"
};

struct ConfigKey {
  std::string name;
  std::string values;  // what set accepts, for help and messages ("on|off", "1-65535")
  std::function<StoredSetting()> read;
  // Stores the text: none when stored, else the error text and the exit status
  // (bad usage for a refused value, failure when the store cannot be written). Empty for keys set elsewhere.
  std::function<std::optional<std::pair<std::string, int>>(const std::string& text)> set;
  std::function<void()> unset;
};

const std::vector<ConfigKey>& configKeys();
const ConfigKey* configKeyNamed(const std::string& name);

// The valid stored value of a setting; none when it is not set. When it is stored but
// not valid, none and problem names the key and the value.
std::optional<std::string> validSetting(const std::string& name, std::string& problem);

// Units for this run: --metric/--imperial, else the settings (metric unless set to imperial).
bool metricUnits(bool metricFlag, bool imperialFlag);

}  // namespace cli
