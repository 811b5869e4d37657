#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <fstream>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "storage/CarFolder.h"
#include "storage/UploadFile.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

class ReplyCacheTest : public StorageTest {
 protected:
  ScanToolResponseCacheManager& cache() { return ScanToolResponseCacheManager::defaultCacheManager(); }
  std::filesystem::path folder(const std::string& carID) const { return documents() / carID; }

  void addReplies(const std::string& carID, std::uint32_t count, std::uint32_t firstPid = 0) {
    for (std::uint32_t i = 0; i < count; ++i) cache().addScanToolResponseForCar(makeResponse(firstPid + i), carID);
  }
  std::size_t pending(const std::string& carID) { return cache().responsesForCar(carID).value_or(ScanToolResponseList{}).size(); }
  nlohmann::json uploadFile(const std::string& carID, std::size_t index) {
    auto names = jsonFilesIn(folder(carID));
    EXPECT_LT(index, names.size());
    if (index >= names.size()) return nullptr;
    return nlohmann::json::parse(*readTextFile(folder(carID) / names[index]));
  }

  const std::string car1 = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  const std::string car2 = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
};

TEST_F(ReplyCacheTest, TheHundredthReplyFlushesTheNinetyNinthDoesNot) {
  addReplies(car1, 99);
  EXPECT_EQ(pending(car1), 99u);
  EXPECT_TRUE(jsonFilesIn(folder(car1)).empty());
  addReplies(car1, 1, 99);
  EXPECT_EQ(pending(car1), 0u);
  ASSERT_EQ(jsonFilesIn(folder(car1)).size(), 1u);
  auto json = uploadFile(car1, 0);
  ASSERT_EQ(json.size(), 100u);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(json[i]["pid"], i);  // in arrival order
}

TEST_F(ReplyCacheTest, TwoCarsKeepTheirOwnListsAndFolders) {
  addReplies(car1, 60);
  addReplies(car2, 99);
  addReplies(car1, 40);
  EXPECT_EQ(jsonFilesIn(folder(car1)).size(), 1u);
  EXPECT_TRUE(jsonFilesIn(folder(car2)).empty());
  EXPECT_EQ(pending(car2), 99u);
  addReplies(car2, 1);
  EXPECT_EQ(jsonFilesIn(folder(car2)).size(), 1u);
  EXPECT_EQ(uploadFile(car2, 0).size(), 100u);
}

TEST_F(ReplyCacheTest, PersistingFlushesEveryCarAndAnEmptyListGivesAnEmptyArray) {
  addReplies(car1, 5);
  cache().loadArchive(car2);  // a car on screen that sent nothing
  cache().persistArchive();
  EXPECT_EQ(uploadFile(car1, 0).size(), 5u);
  ASSERT_EQ(jsonFilesIn(folder(car2)).size(), 1u);
  EXPECT_EQ(readTextFile(folder(car2) / jsonFilesIn(folder(car2))[0]), "[]");
  for (const auto& id : {car1, car2}) {
    EXPECT_EQ(pending(id), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder(id) / "ScanToolResponseArchive.ar"));
  }
  restartProcess();
  cache().loadArchive(car1);
  EXPECT_EQ(pending(car1), 0u) << "flushed replies are not kept in the archive as well";
}

TEST_F(ReplyCacheTest, ArchivedRepliesComeBackAfterARestartAndFlushWithNewOnes) {
  addReplies(car1, 30);
  cache().persistArchiveForCar(car1);
  auto before = *cache().responsesForCar(car1);
  restartProcess();
  EXPECT_FALSE(cache().responsesForCar(car1));
  addReplies(car1, 69, 30);
  ASSERT_EQ(pending(car1), 99u);
  auto reloaded = *cache().responsesForCar(car1);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(*reloaded[i], *before[i]) << i;
  addReplies(car1, 1, 99);
  auto json = uploadFile(car1, 0);
  ASSERT_EQ(json.size(), 100u);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(json[i]["pid"], i);
}

TEST_F(ReplyCacheTest, UploadFileCheckCoversNoFolderArchiveOnlyAndOneFile) {
  EXPECT_FALSE(ScanToolResponseCacheManager::unSynchronizedFilesForCarID(car1));  // no folder
  addReplies(car1, 3);
  cache().persistArchiveForCar(car1);
  ASSERT_TRUE(std::filesystem::exists(folder(car1) / "ScanToolResponseArchive.ar"));
  EXPECT_FALSE(ScanToolResponseCacheManager::unSynchronizedFilesForCarID(car1));  // archive only
  ASSERT_TRUE(cache().flushResponsesToDisk(car1));
  EXPECT_TRUE(ScanToolResponseCacheManager::unSynchronizedFilesForCarID(car1));
  auto files = carfolder::uploadFilesForCarID(car1);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(carfolder::removeUploadFile(car1, files[0].filename().string()));
  EXPECT_FALSE(ScanToolResponseCacheManager::unSynchronizedFilesForCarID(car1));
}

TEST_F(ReplyCacheTest, FlushesInTheSameSecondNeverReplaceAWaitingFile) {
  addReplies(car1, 2);
  // Take the plain names of the next few seconds, so the flushes below must find names of their own.
  const std::time_t now = std::time(nullptr);
  std::vector<std::filesystem::path> taken;
  for (int s = 0; s < 3; ++s) {
    taken.push_back(folder(car1) / uploadFileName(now + s, 1));
    ASSERT_TRUE(writeNewFileAtomically(taken.back(), "waiting " + std::to_string(s)));
  }
  ASSERT_TRUE(cache().flushResponsesToDisk(car1));
  ASSERT_TRUE(cache().flushResponsesToDisk(car1));
  auto names = jsonFilesIn(folder(car1));
  ASSERT_EQ(names.size(), 5u);
  for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(readTextFile(taken[s]), "waiting " + std::to_string(s));
  int flushed = 0;
  for (const auto& name : names) {
    EXPECT_TRUE(name.starts_with("SerializedScanToolResponses-") && name.ends_with(".json")) << name;
    flushed += nlohmann::json::parse(*readTextFile(folder(car1) / name), nullptr, false).is_array();
  }
  EXPECT_EQ(flushed, 2);
}

TEST_F(ReplyCacheTest, AnUploadWorkerReadingMeanwhileOnlySeesWholeFiles) {
  std::atomic<bool> done{false};
  std::atomic<int> wholeReads{0}, brokenReads{0};
  std::thread worker([&] {
    while (!done) {
      for (const auto& file : carfolder::uploadFilesForCarID(car1)) {
        auto text = readTextFile(file);
        if (!text) continue;  // deleted meanwhile
        bool whole = nlohmann::json::parse(*text, nullptr, false).size() == 100;
        (whole ? wholeReads : brokenReads)++;
        if (whole) carfolder::removeUploadFile(car1, file.filename().string());
      }
    }
  });
  for (int batch = 0; batch < 30; ++batch) addReplies(car1, 100);
  done = true;
  worker.join();
  EXPECT_EQ(brokenReads, 0);
  EXPECT_EQ(wholeReads + static_cast<int>(jsonFilesIn(folder(car1)).size()), 30);
}

TEST_F(ReplyCacheTest, FailedFlushKeepsTheRepliesAndAReplyAfterTheRetryIntervalTriesAgain) {
  addReplies(car1, 99);
  // The car folder turns into a plain file: nothing can be written into it.
  std::filesystem::remove_all(folder(car1));
  std::ofstream(folder(car1)) << "in the way";
  {
    LogCapture log;
    addReplies(car1, 1, 99);
    EXPECT_EQ(pending(car1), 100u);
    EXPECT_FALSE(cache().flushResponsesToDisk(car1));
    EXPECT_TRUE(log.contains("[ERROR]"));
  }
  std::filesystem::remove(folder(car1));
  std::filesystem::create_directory(folder(car1));
  // Not at once: on a full disk each reply would rewrite the whole growing list.
  std::this_thread::sleep_for(ScanToolResponseCacheManager::kFlushRetryInterval);
  addReplies(car1, 1, 100);
  EXPECT_EQ(pending(car1), 0u);
  EXPECT_EQ(uploadFile(car1, 0).size(), 101u);
}

TEST_F(ReplyCacheTest, MissingReplyOrIdentifierIsIgnoredAndABadIdentifierTouchesNothing) {
  cache().addScanToolResponseForCar(nullptr, car1);
  cache().addScanToolResponseForCar(makeResponse(1), std::nullopt);
  cache().addScanToolResponseForCar(makeResponse(1), std::string());
  EXPECT_FALSE(cache().responsesForCar(car1));
  paths::documentsFolder();
  const auto before = everythingBelowHome();
  for (const std::string id : {"../escape", "/tmp/escape", "7c9e6679-7425-40de-944b-e07fc1f90ae7", ".."}) {
    LogCapture log;
    addReplies(id, 100);
    cache().persistArchiveForCar(id);
    EXPECT_FALSE(cache().flushResponsesToDisk(id));
    EXPECT_FALSE(ScanToolResponseCacheManager::unSynchronizedFilesForCarID(id));
    EXPECT_FALSE(cache().responsesForCar(id)) << id;
    EXPECT_TRUE(log.contains("[ERROR]")) << id;
  }
  cache().persistArchive();
  EXPECT_EQ(everythingBelowHome(), before);
}

TEST_F(ReplyCacheTest, UnreadableReplyArchiveIsKeptAside) {
  std::filesystem::create_directories(folder(car1));
  ASSERT_TRUE(writeFileAtomically(folder(car1) / "ScanToolResponseArchive.ar", std::string("DVKA\x01garbage")));
  LogCapture log;
  addReplies(car1, 1);
  EXPECT_EQ(pending(car1), 1u);
  EXPECT_TRUE(log.contains("[ERROR]"));
  cache().persistArchiveForCar(car1);
  EXPECT_EQ(readTextFile(folder(car1) / "ScanToolResponseArchive.ar.unreadable"), std::string("DVKA\x01garbage"));
}

TEST_F(ReplyCacheTest, FlushWritesADebugLineWithTheJsonText) {
  addReplies(car1, 1);
  LogCapture log;
  ASSERT_TRUE(cache().flushResponsesToDisk(car1));
  EXPECT_TRUE(log.contains("[DEBUG]"));
  EXPECT_TRUE(log.contains("Flushing [{\"scanTool\":\"ELM327\""));
}

}  // namespace
