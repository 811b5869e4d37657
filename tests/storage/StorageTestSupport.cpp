#include "tests/storage/StorageTestSupport.h"

#include <algorithm>

std::vector<std::string> StorageTest::everythingBelowHome() const {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.root())) {
    found.push_back(std::filesystem::relative(entry.path(), home.root()).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

ScanToolResponsePtr makeResponse(std::uint32_t pid, std::uint8_t value) {
  auto response = std::make_shared<ScanToolResponse>();
  response->setScanToolName(std::string("ELM327"));
  response->setProtocol(6);
  response->setMode(0x41);
  response->setPid(pid);
  response->setData(Bytes{value});
  response->setRawData(Bytes{0x41, static_cast<std::uint8_t>(pid), value});
  return response;
}

std::vector<std::string> jsonFilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    auto name = entry.path().filename().string();
    if (name.size() > 5 && name.ends_with(".json")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}
