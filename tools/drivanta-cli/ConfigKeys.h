// The settings that drivanta-cli config shows and changes, under short names
// ("scanner.address"), each mapped onto the application's settings store.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ConfigKey {
  std::string name;
  std::string values;  // what set accepts, for messages ("on|off", "1-65535")
  std::function<std::string()> show;
  // Stores the text; an error text when it is not a valid value. Empty for keys set elsewhere.
  std::function<std::optional<std::string>(const std::string& text)> set;
  std::function<void()> unset;
};

const std::vector<ConfigKey>& configKeys();
const ConfigKey* configKeyNamed(const std::string& name);

// Units for this run: --metric/--imperial, else the settings (metric unless set to imperial).
bool metricUnits(bool metricFlag, bool imperialFlag);

}  // namespace cli
