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
// Read-only resources: $DRIVANTA_RESOURCE_DIR, else <prefix>/share/drivanta of an
// installed program, else the build's resource folder.
std::filesystem::path resourceFolder();

}  // namespace paths
