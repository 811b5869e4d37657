// drivanta-cli config: the settings the application and these commands share.
#include <cstdio>
#include <string>
#include <vector>

#include "app/SettingsManager.h"
#include "platform/VisibleText.h"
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
int notSaved(const cli::ConfigKey& key, const std::string& reason) {
  return cli::fail(key.name + " was not saved: " + reason, cli::kExitFailed);
}

int savedOrFailed(const cli::ConfigKey& key) {
  return SettingsManager::lastWriteSucceeded() ? cli::kExitSuccess : notSaved(key, "the settings file could not be written");
}

bool settingInvalid(const cli::StoredSetting& stored) { return stored.state == cli::StoredSetting::State::Invalid; }

nlohmann::ordered_json settingJson(const cli::ConfigKey& key, const cli::StoredSetting& stored) {
  nlohmann::ordered_json object = {{"key", key.name}};
  object["value"] = stored.state == cli::StoredSetting::State::NotSet && stored.text == "not set"
                        ? nlohmann::ordered_json()
                        : nlohmann::ordered_json(stored.text);
  object["valid"] = !settingInvalid(stored);
  if (settingInvalid(stored)) object["problem"] = stored.problem;
  object["values"] = key.values;
  return object;
}

// "scanner.port 35001"; a stored value that is not valid is shown with what is wrong.
std::string settingLine(const cli::ConfigKey& key, const cli::StoredSetting& stored) {
  std::string line = key.name + " " + visibleText(stored.text);
  return settingInvalid(stored) ? line + " (not valid: " + key.values + ")" : line;
}

int listSettings(bool json) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& key : cli::configKeys()) {
    auto stored = key.read();
    if (json) all.push_back(settingJson(key, stored));
    else std::printf("%s\n", settingLine(key, stored).c_str());
  }
  if (json) std::printf("%s\n", cli::jsonText(all).c_str());
  return cli::kExitSuccess;
}

int getSetting(const cli::ConfigKey& key, bool json) {
  auto stored = key.read();
  if (json) std::printf("%s\n", cli::jsonText(settingJson(key, stored)).c_str());
  else std::printf("%s\n", visibleText(stored.text).c_str());
  if (!settingInvalid(stored)) return cli::kExitSuccess;
  std::fprintf(stderr, "drivanta-cli: the setting %s\n", stored.problem.c_str());
  return cli::kExitFailed;
}

int config(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, {}, {"--json"});
  if (!args.ok()) return cli::fail(args.error());
  const auto& words = args.positional();
  bool json = args.flag("--json");
  if (words.empty()) return listSettings(json);
  const std::string& action = words[0];
  int status = cli::kExitUsage;
  if (action == "get" && words.size() == 2) {
    const cli::ConfigKey* key = findKey(words[1], status);
    return key ? getSetting(*key, json) : status;
  }
  if (action == "set" && words.size() == 3) {
    const cli::ConfigKey* key = findKey(words[1], status);
    if (!key) return status;
    if (!key->set) return cli::fail(key->name + " cannot be set here; " + key->values);
    if (auto error = key->set(words[2])) {
      if (error->second == cli::kExitFailed) return notSaved(*key, error->first);
      return cli::fail(key->name + ": " + error->first, error->second);
    }
    return savedOrFailed(*key);
  }
  if (action == "unset" && words.size() == 2) {
    const cli::ConfigKey* key = findKey(words[1], status);
    if (!key) return status;
    try {
      key->unset();
    } catch (const std::exception& error) {
      return notSaved(*key, error.what());
    }
    return savedOrFailed(*key);
  }
  return cli::fail("usage: drivanta-cli config [get KEY | set KEY VALUE | unset KEY] [--json]; settings: " + keyList());
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_config, "config", "config [get KEY | set KEY VALUE | unset KEY] [--json]  (list, show or change the settings)", config);
