#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/KeyValueStore.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "tests/support/TestSupport.h"

TEST(Paths, DocumentsFolderIsPrivate) {
  TemporaryHome home;
  auto folder = paths::documentsFolder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, home.documents());
  struct stat info {};
  ASSERT_EQ(::stat(folder->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FileKeyValueStore, SurvivesReopeningAndKeepsOldValueWhenWriteFails) {
  TemporaryHome home;
  auto path = home.root() / "kv.json";
  {
    FileKeyValueStore store(path);
    store.setValue("flag", true);
    store.setValue("port", 35000);
    store.setValue("name", "car");
    store.removeValue("name");
  }
  FileKeyValueStore reopened(path);
  EXPECT_TRUE(reopened.boolValue("flag"));
  EXPECT_EQ(reopened.integerValue("port"), 35000);
  EXPECT_EQ(reopened.stringValue("name"), std::nullopt);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  FileKeyValueStore orphan(home.root() / "missing-folder" / "kv.json");
  EXPECT_THROW(orphan.setValue("port", 1), std::runtime_error);
  EXPECT_EQ(orphan.integerValue("port"), 0);
}

TEST(FileKeyValueStore, DamagedFileIsKeptAsideBeforeANewOneIsWritten) {
  TemporaryHome home;
  auto path = home.root() / "settings.json";
  for (const std::string& damaged : {std::string("{\"QuenmarshUsernameKey\": \"dri"), std::string("[1, 2]")}) {
    SCOPED_TRACE(damaged);
    std::filesystem::remove(path);
    std::filesystem::remove(home.root() / "settings.json.unreadable");
    ASSERT_TRUE(writeFileAtomically(path, damaged));
    LogCapture log;
    FileKeyValueStore store(path);
    EXPECT_EQ(store.stringValue("QuenmarshUsernameKey"), std::nullopt);
    EXPECT_EQ(log.count("[ERROR]"), 1u);
    store.setValue("port", 35000);
    EXPECT_EQ(readTextFile(home.root() / "settings.json.unreadable"), damaged);
    EXPECT_EQ(FileKeyValueStore(path).integerValue("port"), 35000);
  }
}

TEST(Files, NewFileIsNeverReplaced) {
  TemporaryHome home;
  auto path = home.root() / "upload.json";
  EXPECT_TRUE(writeNewFileAtomically(path, "[1]"));
  EXPECT_FALSE(writeNewFileAtomically(path, "[2]"));
  EXPECT_EQ(readTextFile(path), "[1]");
  EXPECT_TRUE(writeFileAtomically(path, std::string("[3]")));
  EXPECT_EQ(readTextFile(path), "[3]");
  for (const auto& entry : std::filesystem::directory_iterator(home.root())) {
    EXPECT_EQ(entry.path().filename().string().find(".upload"), std::string::npos) << "temporary left behind";
  }
}

TEST(Uuid, RandomCanonicalUpperCase) {
  std::string a = makeUUIDString(), b = makeUUIDString();
  EXPECT_NE(a, b);
  EXPECT_TRUE(isCanonicalUUID(a));
  EXPECT_EQ(a[14], '4');
  for (const char* bad : {"", "../../etc", "12345678-1234-1234-1234-1234567890ab", "12345678-1234-1234-1234-1234567890ABC",
                          "12345678_1234-1234-1234-1234567890AB"}) {
    EXPECT_FALSE(isCanonicalUUID(bad)) << bad;
  }
}
