// drivanta-cli config: the settings the application and these commands share.
#include <cstdio>
#include <string>
#include <vector>

#include "app/SettingsManager.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"

namespace {

std::string keyList() {
  std::string list;
  for (const auto& key : cli::configKeys()) list += (list.empty() ? "" : ", ") + key.name;
  return list;
}

// The key, or the exit status of a refusal that names the valid keys.
const cli::ConfigKey* findKey(const std::string& name, int& status) {
  const cli::ConfigKey* key = cli::configKeyNamed(name);
  if (key) return key;
  std::vector<std::string> names;
  for (const auto& each : cli::configKeys()) names.push_back(each.name);
  std::string text = "unknown setting " + name;
  if (auto suggestion = cli::closestMatch(name, names)) text += " (did you mean " + *suggestion + "?)";
  status = cli::fail(text + "; settings: " + keyList());
  return nullptr;
}

// A store that could not write (a full disk) keeps the old value: that is a failure.
int savedOrFailed(const cli::ConfigKey& key) {
  if (SettingsManager::lastWriteSucceeded()) return cli::kExitSuccess;
  return cli::fail(key.name + " was not saved: the settings file could not be written", cli::kExitFailed);
}

int config(const std::vector<std::string>& args) {
  if (args.empty()) {
    for (const auto& key : cli::configKeys()) std::printf("%s %s\n", key.name.c_str(), key.show().c_str());
    return cli::kExitSuccess;
  }
  const std::string& action = args[0];
  int status = cli::kExitUsage;
  if (action == "set" && args.size() == 3) {
    const cli::ConfigKey* key = findKey(args[1], status);
    if (!key) return status;
    if (!key->set) return cli::fail(key->name + " cannot be set here; " + key->values);
    if (auto error = key->set(args[2])) return cli::fail(key->name + ": " + *error);
    return savedOrFailed(*key);
  }
  if (action == "unset" && args.size() == 2) {
    const cli::ConfigKey* key = findKey(args[1], status);
    if (!key) return status;
    key->unset();
    return savedOrFailed(*key);
  }
  return cli::fail("usage: drivanta-cli config [set KEY VALUE | unset KEY]; settings: " + keyList());
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_config, "config", "config [set KEY VALUE | unset KEY]  (list or change the settings)", config);
