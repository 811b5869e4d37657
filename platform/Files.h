// Whole-file reads and atomic writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/Bytes.h"

// Writes to a temporary file in the same folder, syncs it, then renames it over the
// target: a reader sees the old file or the new one, never half of either.
bool writeFileAtomically(const std::filesystem::path& path, const void* data, std::size_t length, mode_t mode = 0600);
inline bool writeFileAtomically(const std::filesystem::path& path, const Bytes& data, mode_t mode = 0600) {
  return writeFileAtomically(path, data.data(), data.size(), mode);
}
inline bool writeFileAtomically(const std::filesystem::path& path, const std::string& text, mode_t mode = 0600) {
  return writeFileAtomically(path, text.data(), text.size(), mode);
}
// Like writeFileAtomically, but fails instead of replacing an existing file.
bool writeNewFileAtomically(const std::filesystem::path& path, const std::string& text, mode_t mode = 0600);

// Writes every byte to the descriptor, going on after short writes and interruptions.
bool writeAll(int fd, const void* data, std::size_t length);

std::optional<Bytes> readFile(const std::filesystem::path& path);
std::optional<std::string> readTextFile(const std::filesystem::path& path);
