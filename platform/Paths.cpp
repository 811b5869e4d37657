#include "platform/Paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#ifndef DRIVANTA_BUILD_RESOURCE_DIR
#define DRIVANTA_BUILD_RESOURCE_DIR "resources"
#endif

namespace paths {
namespace {

std::optional<std::filesystem::path> privateFolder(const char* variable, const char* fallbackBelowHome) {
  std::filesystem::path base;
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    base = value;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::nullopt;
    base = std::filesystem::path(home) / fallbackBelowHome;
  }
  std::error_code error;
  std::filesystem::create_directories(base, error);
  auto folder = base / "Drivanta";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> documentsFolder() { return privateFolder("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> configFolder() { return privateFolder("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> installedDataFolder() {
  // <prefix>/bin/X and <prefix>/share/drivanta; the build tree has no such folder.
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  auto installed = self.parent_path().parent_path() / "share" / "drivanta";
  if (!std::filesystem::is_directory(installed, error)) return std::nullopt;
  return installed;
}

std::filesystem::path resourceFolder() {
  const char* value = std::getenv("DRIVANTA_RESOURCE_DIR");
  if (value != nullptr && value[0] != '\0') return value;
  return installedDataFolder().value_or(DRIVANTA_BUILD_RESOURCE_DIR);
}

std::filesystem::path simulatorProfilesFolder() {
  const char* tools = std::getenv("DRIVANTA_TOOLS_DIR");
  if (tools != nullptr && tools[0] != '\0') return std::filesystem::path(tools) / "profiles";
  if (auto installed = installedDataFolder()) return *installed / "profiles";
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path("profiles") : self.parent_path().parent_path() / "profiles";
}

}  // namespace paths
