#include "platform/FreeName.h"

#include <unistd.h>

#include <system_error>

namespace {
constexpr int kMaxAttempts = 10000;

std::filesystem::file_type typeAt(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type();  // none when it cannot be told
}
}  // namespace

std::optional<std::filesystem::path> placeUnderFreeName(const std::filesystem::path& folder,
                                                        const std::function<std::string(int attempt)>& nameFor,
                                                        const std::function<bool(const std::filesystem::path&)>& place) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    using std::filesystem::file_type;
    auto path = folder / nameFor(attempt);
    file_type before = typeAt(path);
    if (before == file_type::none) return std::nullopt;
    if (before != file_type::not_found) continue;
    if (place(path)) return path;
    if (typeAt(path) == file_type::not_found) return std::nullopt;  // failed, though the name was free
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file) {
  const std::string base = file.filename().string() + ".unreadable";
  return placeUnderFreeName(
      file.parent_path(), [&](int attempt) { return attempt == 1 ? base : base + "-" + std::to_string(attempt); },
      [&](const std::filesystem::path& target) {
        // link() refuses an existing target, unlike rename().
        if (::link(file.c_str(), target.c_str()) != 0) return false;
        ::unlink(file.c_str());
        return true;
      });
}
