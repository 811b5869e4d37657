#include "platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <sstream>

#include "platform/Files.h"

namespace {

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string unquoted(const std::string& value) {
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
    return value;
  }
  std::string inner = value.substr(1, value.size() - 2);
  if (value.front() == '\'') return inner;
  std::string text;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
    text += inner[i];
  }
  return text;
}

std::string firstLine(const std::filesystem::path& path) {
  auto text = readTextFile(path);
  return text ? trimmed(text->substr(0, text->find('\n'))) : "";
}

std::string valueOr(const std::map<std::string, std::string>& values, const char* key, const std::string& fallback) {
  auto found = values.find(key);
  return found != values.end() && !found->second.empty() ? found->second : fallback;
}

}  // namespace

std::map<std::string, std::string> parseOsRelease(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = trimmed(line);
    auto equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string::npos || equals == 0) continue;
    values[line.substr(0, equals)] = unquoted(line.substr(equals + 1));
  }
  return values;
}

DeviceInfo DeviceInfo::current() {
  struct utsname system {};
  ::uname(&system);
  auto release = readTextFile("/etc/os-release");
  if (!release) release = readTextFile("/usr/lib/os-release");
  auto values = parseOsRelease(release.value_or(""));

  DeviceInfo info;
  info.model = firstLine("/sys/devices/virtual/dmi/id/product_name");
  if (info.model.empty()) info.model = system.machine;
  info.systemName = valueOr(values, "NAME", system.sysname);
  info.systemVersion = valueOr(values, "VERSION_ID", system.release);
  return info;
}
