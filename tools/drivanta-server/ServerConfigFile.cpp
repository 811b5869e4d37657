#include "tools/drivanta-server/ServerConfigFile.h"

#include <fstream>

namespace serverconfigfile {
namespace {

constexpr const char* kKnownKeys[] = {"data", "listen", "certificate", "key", "database", "chart-library", "signup"};

std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isKnownKey(const std::string& key) {
  for (const char* known : kKnownKeys)
    if (key == known) return true;
  return false;
}

}  // namespace

std::variant<std::map<std::string, std::string>, std::string> read(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return "cannot read the config file " + file.string();
  std::map<std::string, std::string> settings;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string where = file.string() + " line " + std::to_string(number) + ": ";
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    auto equals = line.find('=');
    if (equals == std::string::npos) return where + "expected key = value";
    std::string key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
    if (!isKnownKey(key)) return where + "unknown key \"" + key + "\"";
    if (value.empty()) return where + key + " needs a value";
    if (key == "signup" && value != "yes" && value != "no") return where + "signup takes yes or no";
    settings[key] = value;
  }
  return settings;
}

}  // namespace serverconfigfile
