// A keyed archive file whose root holds one list of records under a key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"

// The records in order; an absent file gives an empty list. A file that exists but
// cannot be read as such an archive is renamed aside (one ERROR line ending with
// insteadText, what the caller does instead) and gives none, so that writing the
// list later does not destroy it.
std::optional<std::vector<KeyedArchive>> readArchiveList(const std::filesystem::path& file, const std::string& listKey,
                                                         const char* insteadText);

// Replaces the file atomically; false (ERROR line) when it could not be written.
bool writeArchiveList(const std::filesystem::path& file, const std::string& listKey,
                      const std::vector<KeyedArchive>& records);
