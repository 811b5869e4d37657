// Where the application keeps its files.
#pragma once

#include <filesystem>
#include <optional>

namespace paths {

// $XDG_DATA_HOME/Drivanta (default ~/.local/share/Drivanta), made with mode 0700.
// None when it cannot be made.
std::optional<std::filesystem::path> documentsFolder();
// $XDG_CONFIG_HOME/Drivanta (default ~/.config/Drivanta), made with mode 0700.
std::optional<std::filesystem::path> configFolder();
// <prefix>/share/drivanta beside an installed program (<prefix>/bin/PROGRAM); none for
// a program run from the build tree. Every program finds its installed files here.
std::optional<std::filesystem::path> installedDataFolder();
// Read-only resources: $DRIVANTA_RESOURCE_DIR, else installedDataFolder(), else the
// build's resource folder.
std::filesystem::path resourceFolder();
// The simulators' car profiles: $DRIVANTA_TOOLS_DIR/profiles (tests), else
// installedDataFolder()/profiles, else <build>/tools/profiles (the folder above the
// program's own, for every program in <build>/tools/NAME/).
std::filesystem::path simulatorProfilesFolder();

}  // namespace paths
