#include "tests/app/PasswordPrivacy.h"

#include <gtest/gtest.h>

#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "platform/Uuid.h"

namespace {

bool fileContains(const std::filesystem::path& path, const std::string& text) {
  auto content = readTextFile(path);
  return content && content->find(text) != std::string::npos;
}

}  // namespace

void expectPasswordKeptPrivately(const TemporaryHome& home, CredentialStore& reader,
                                 const std::optional<std::filesystem::path>& credentialFile) {
  LogCapture log;
  auto& settings = SettingsManager::defaultManager();
  const std::string password = "pw-" + makeUUIDString();
  settings.setUsername("driver");
  settings.setPassword(password);

  EXPECT_EQ(settings.password(), password);
  EXPECT_EQ(reader.secret(kPasswordKey), password);

  auto settingsFile = home.root() / "config" / "Drivanta" / "settings.json";
  ASSERT_TRUE(fileContains(settingsFile, "driver")) << "the settings were written to " << settingsFile;
  EXPECT_FALSE(fileContains(settingsFile, password));
  EXPECT_FALSE(fileContains(settingsFile, kPasswordKey));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.root())) {
    if (entry.is_regular_file() && fileContains(entry.path(), password)) {
      EXPECT_EQ(std::optional<std::filesystem::path>(entry.path()), credentialFile);
    }
  }
  if (credentialFile) {
    EXPECT_TRUE(fileContains(*credentialFile, password));
  }
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;

  settings.setPassword(std::nullopt);
  EXPECT_EQ(settings.password(), std::nullopt);
  EXPECT_EQ(reader.secret(kPasswordKey), std::nullopt);
  if (credentialFile) {
    EXPECT_FALSE(fileContains(*credentialFile, password));
  }
}
