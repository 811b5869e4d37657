// The server's config file: one "key = value" per line, the keys being the long
// options without their dashes (data, listen, certificate, key, database) and
// "signup = yes|no". Options on the command line win over the file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace serverconfigfile {

// The file's settings by key, or why it cannot be used ("FILE line N: ...").
std::variant<std::map<std::string, std::string>, std::string> read(const std::filesystem::path& file);

}  // namespace serverconfigfile
