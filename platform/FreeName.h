// Placing a file under a name that nothing else holds yet, never replacing one.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Tries folder/nameFor(1), folder/nameFor(2), ... and calls place() for the first path
// where nothing exists; a name taken meanwhile moves on to the next. Returns the path
// placed, or none when place() fails for another reason (or no name is free).
// place() must refuse to replace an existing file.
std::optional<std::filesystem::path> placeUnderFreeName(const std::filesystem::path& folder,
                                                        const std::function<std::string(int attempt)>& nameFor,
                                                        const std::function<bool(const std::filesystem::path&)>& place);

// Renames file to "<name>.unreadable" (or "<name>.unreadable-2", ...) in its folder,
// so a file that cannot be read is kept rather than overwritten. Returns the new path.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);
