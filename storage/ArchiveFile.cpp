#include "storage/ArchiveFile.h"

#include <system_error>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/FreeName.h"

namespace {
// A reply archive holds at most the replies memory keeps for a car; far more is not one of ours.
constexpr std::uintmax_t kLargestArchiveBytes = 256u << 20;
}  // namespace

std::optional<std::vector<KeyedArchive>> readArchiveList(const std::filesystem::path& file, const std::string& listKey,
                                                         const char* insteadText) {
  std::error_code error;
  if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found) {
    return std::vector<KeyedArchive>{};
  }
  // The container's reader bounds the nesting; the size is bounded before anything is read.
  const auto size = std::filesystem::file_size(file, error);
  auto bytes = !error && size <= kLargestArchiveBytes ? readFile(file) : std::nullopt;
  std::optional<KeyedArchive> archive = bytes ? KeyedArchive::parse(*bytes) : std::nullopt;
  if (archive && archive->containsValueForKey(listKey)) return archive->decodeList(listKey);

  auto aside = moveAside(file);
  LOG_ERROR("Unreadable archive %s, kept as %s; %s", file.c_str(),
            aside ? aside->filename().c_str() : "(could not be renamed)", insteadText);
  return std::nullopt;
}

bool writeArchiveList(const std::filesystem::path& file, const std::string& listKey,
                      const std::vector<KeyedArchive>& records) {
  KeyedArchive root;
  root.encodeList(listKey, records);
  if (writeFileAtomically(file, root.serialize())) return true;
  LOG_ERROR("Could not write archive %s", file.c_str());
  return false;
}
