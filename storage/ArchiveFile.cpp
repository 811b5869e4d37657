#include "storage/ArchiveFile.h"

#include <system_error>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/FreeName.h"

std::optional<std::vector<KeyedArchive>> readArchiveList(const std::filesystem::path& file, const std::string& listKey,
                                                         const char* insteadText) {
  std::error_code error;
  if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found) {
    return std::vector<KeyedArchive>{};
  }
  auto bytes = readFile(file);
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
