// Points the session bus address at nothing while it lives, so no Secret Service
// (the caller's own included) can answer.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class NoSessionBus {
 public:
  explicit NoSessionBus(const std::filesystem::path& emptyFolder)
      : _oldBus(get("DBUS_SESSION_BUS_ADDRESS")), _oldDisplay(get("DISPLAY")) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (emptyFolder / "no-bus").string()).c_str(), 1);
    ::unsetenv("DISPLAY");
  }
  ~NoSessionBus() {
    restore("DBUS_SESSION_BUS_ADDRESS", _oldBus);
    restore("DISPLAY", _oldDisplay);
  }
  NoSessionBus(const NoSessionBus&) = delete;
  NoSessionBus& operator=(const NoSessionBus&) = delete;

 private:
  static std::optional<std::string> get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> _oldBus, _oldDisplay;
};
