// A keyed archive file whose root holds one list of records under a key.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"

// The records in order. An absent file gives an empty list; a file that exists but
// cannot be read as such an archive is renamed aside first (ERROR line), then gives
// an empty list, so that writing the list later does not destroy it.
std::vector<KeyedArchive> readArchiveList(const std::filesystem::path& file, const std::string& listKey);

// Replaces the file atomically; false (ERROR line) when it could not be written.
bool writeArchiveList(const std::filesystem::path& file, const std::string& listKey,
                      const std::vector<KeyedArchive>& records);
