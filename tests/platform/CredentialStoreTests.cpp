#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/CredentialStore.h"
#include "platform/FileCredentialStore.h"
#include "platform/Files.h"
#include "tests/platform/NoSessionBus.h"
#include "tests/support/TestSupport.h"

namespace {

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

}  // namespace

TEST(FileCredentialStore, KeepsItemsPrivatelyAcrossInstances) {
  TemporaryHome home;
  auto path = FileCredentialStore::defaultPath();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->parent_path().parent_path(), home.documents());
  EXPECT_EQ(modeOf(path->parent_path()), 0700u);
  {
    FileCredentialStore store(*path);
    EXPECT_EQ(store.secret("password"), std::nullopt);
    EXPECT_TRUE(store.setSecret("password", "first"));
    EXPECT_TRUE(store.setSecret("password", "s3cr\"et \xC3\xA4"));
    EXPECT_TRUE(store.setSecret("other", ""));
  }
  FileCredentialStore reopened(*path);
  EXPECT_EQ(reopened.secret("password"), "s3cr\"et \xC3\xA4");
  EXPECT_EQ(reopened.secret("other"), "");
  EXPECT_EQ(modeOf(*path), 0600u);

  EXPECT_TRUE(reopened.setSecret("password", std::nullopt));
  EXPECT_TRUE(reopened.setSecret("never-stored", std::nullopt));
  EXPECT_EQ(reopened.secret("password"), std::nullopt);
  EXPECT_EQ(reopened.secret("other"), "");
}

TEST(FileCredentialStore, RefusalsKeepTheStoredItems) {
  TemporaryHome home;
  LogCapture log;
  auto path = home.root() / "credentials.json";
  FileCredentialStore store(path);
  ASSERT_TRUE(store.setSecret("password", "kept-7Q"));

  EXPECT_FALSE(store.setSecret("password", std::string("\xFF\xFE not text")));
  EXPECT_EQ(store.secret("password"), "kept-7Q");

  FileCredentialStore orphan(home.root() / "missing" / "credentials.json");
  EXPECT_FALSE(orphan.setSecret("password", "lost-7Q"));

  ASSERT_TRUE(writeFileAtomically(path, std::string("{\"password\": \"trunc")));
  EXPECT_EQ(store.secret("password"), std::nullopt);
  EXPECT_TRUE(store.setSecret("password", "fresh-7Q"));
  EXPECT_EQ(store.secret("password"), "fresh-7Q");
  EXPECT_TRUE(log.contains("is damaged"));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("kept-7Q"), std::string::npos) << line;
    EXPECT_EQ(line.find("lost-7Q"), std::string::npos) << line;
    EXPECT_EQ(line.find("fresh-7Q"), std::string::npos) << line;
  }
}

TEST(CredentialStoreStandard, WithoutSecretServiceFallsBackToThePrivateFileWithOneWarning) {
  TemporaryHome home;
  NoSessionBus noBus(home.root());
  LogCapture log;
  CredentialStore::setStandard(nullptr);

  auto store = CredentialStore::standard();
  ASSERT_NE(dynamic_cast<FileCredentialStore*>(store.get()), nullptr);
  EXPECT_EQ(CredentialStore::standard(), store) << "the choice is made once";
  ASSERT_TRUE(store->setSecret("password", "fallback-secret"));
  EXPECT_EQ(CredentialStore::standard()->secret("password"), "fallback-secret");

  EXPECT_EQ(log.count("[WARNING]"), 1u);
  EXPECT_EQ(log.count("No usable Secret Service"), 1u);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("fallback-secret"), std::string::npos) << line;
  auto file = *FileCredentialStore::defaultPath();
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(FileCredentialStore(file).secret("password"), "fallback-secret");

  // Not even a private folder: memory only, still exactly one warning.
  CredentialStore::setStandard(nullptr);
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_NE(dynamic_cast<MemoryCredentialStore*>(CredentialStore::standard().get()), nullptr);
  EXPECT_EQ(log.count("[WARNING]"), 2u);
  EXPECT_EQ(log.count("credentials last only for this run"), 1u);
}
