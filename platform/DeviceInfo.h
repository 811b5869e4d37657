// What the support mail says about the machine: model, OS name and OS version.
#pragma once

#include <map>
#include <string>

struct DeviceInfo {
  std::string model;          // DMI product name, else the machine type from uname ("x86_64")
  std::string systemName;     // os-release NAME ("Debian GNU/Linux"), else uname's system name
  std::string systemVersion;  // os-release VERSION_ID ("12"), else the kernel release

  static DeviceInfo current();
};

// The assignments of an os-release file (KEY=value, value optionally quoted).
std::map<std::string, std::string> parseOsRelease(const std::string& text);
