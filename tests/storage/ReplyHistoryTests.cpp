// The reply history: every cached reply lands in the SQLite file on the journal's schedule,
// comes back in time order, and goes only once the server took it and the days kept passed.
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "storage/CarFolder.h"
#include "storage/ReplyHistory.h"
#include "storage/ReplyJournal.h"
#include "storage/SqliteDatabase.h"
#include "storage/UploadFile.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

class ReplyHistoryTest : public StorageTest {
 protected:
  ScanToolResponseCacheManager& cache() { return ScanToolResponseCacheManager::defaultCacheManager(); }
  ReplyHistory& history() { return ReplyHistory::defaultHistory(); }
  std::filesystem::path folder() const { return documents() / car; }

  // Asks the file itself, through a connection of its own, as another program would.
  std::int64_t rowsInFile(const char* sql = "SELECT count(*) FROM replies") const {
    sqlite::Database db(documents() / ReplyHistory::kFileName);
    auto query = db.prepare(sql);
    return query.isValid() && query.step() == SQLITE_ROW ? query.columnInteger(0) : -1;
  }
  void changeFile(const char* sql) const {
    sqlite::Database db(documents() / ReplyHistory::kFileName);
    ASSERT_TRUE(db.execute(sql)) << db.errorMessage();
  }
  void addReplies(int count, std::uint32_t firstPid = 0) {
    for (int i = 0; i < count; ++i) cache().addScanToolResponseForCar(makeResponse(firstPid + static_cast<std::uint32_t>(i)), car);
  }
  std::vector<HistoryReply> replies() {
    std::vector<HistoryReply> all;
    EXPECT_TRUE(history().forEachReply(car, std::nullopt, std::nullopt, [&](const HistoryReply& r) { all.push_back(r); }));
    return all;
  }
  // An upload file as an earlier version left it: one reply per time stamp.
  void writeOldUploadFile(const std::string& name, const std::vector<double>& timestamps) {
    auto list = nlohmann::ordered_json::array();
    for (double timestamp : timestamps) {
      auto object = makeResponse(0x0C)->proxyForJson();
      object["timestamp"] = timestamp;
      list.push_back(object);
    }
    carfolder::createFolder(car);
    ASSERT_TRUE(writeFileAtomically(folder() / name, uploadJsonTextOfObjects(list)));
  }

  const std::string car = "0F8FAD5B-D9CB-469F-A165-70867728950E";
};

TEST_F(ReplyHistoryTest, CachedRepliesReachTheFileOnTheJournalsScheduleAndAKillLosesNone) {
  addReplies(3);
  EXPECT_EQ(rowsInFile(), 1);  // the first after a quiet second at once, like its journal line
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(documents() / ReplyHistory::kFileName).permissions() & perms::all,
            perms::owner_read | perms::owner_write);
  pumpFor(PacedSync::kInterval + std::chrono::milliseconds(300));
  EXPECT_EQ(rowsInFile(), 3);  // the rest within the second

  addReplies(4, 3);  // still within the interval of the last commit
  restartProcess();  // killed: nothing more committed
  EXPECT_LT(rowsInFile(), 7);
  recoverReplyJournals();  // the journal kept them, and hands them on
  EXPECT_EQ(rowsInFile(), 7);
  EXPECT_EQ(replies().size(), 7u);
}

TEST_F(ReplyHistoryTest, RepliesComeInTimeOrderAndOldUploadFilesAreReadOnce) {
  // By name "-10" comes before "-2", though its replies are later.
  writeOldUploadFile("SerializedScanToolResponses-2025-12-18 19:00:00 +0000-10.json", {1766084400.5, 1766084401.0});
  writeOldUploadFile("SerializedScanToolResponses-2025-12-18 19:00:00 +0000-2.json", {1766084400.0, 1766084400.25});
  ASSERT_TRUE(writeFileAtomically(folder() / "SerializedScanToolResponses-2025-12-18 19:00:01 +0000.json", "[{"));

  auto refused = history().takeInUploadFiles(car);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].first, "SerializedScanToolResponses-2025-12-18 19:00:01 +0000.json");
  std::vector<double> times;
  for (const auto& reply : replies()) times.push_back(reply.timestamp);
  EXPECT_EQ(times, (std::vector<double>{1766084400.0, 1766084400.25, 1766084400.5, 1766084401.0}));

  restartProcess();
  history().takeInUploadFiles(car);
  EXPECT_EQ(rowsInFile(), 4);
  EXPECT_EQ(rowsInFile("SELECT count(*) FROM upload_files"), 2);
  std::vector<double> since;
  history().forEachReply(car, 1766084400.25, 1766084400.5, [&](const HistoryReply& r) { since.push_back(r.timestamp); });
  EXPECT_EQ(since, (std::vector<double>{1766084400.25, 1766084400.5}));
}

struct KeptCase {
  int days;
  int daysSinceUpload;
  std::int64_t rowsLeft;  // of 100 uploaded and 5 waiting
};

class ReplyHistoryDaysTest : public ReplyHistoryTest, public testing::WithParamInterface<KeptCase> {};

TEST_P(ReplyHistoryDaysTest, UploadedRepliesStayForTheDaysKept) {
  const auto kept = GetParam();
  history().setDaysKeptAfterUpload(kept.days);
  addReplies(100);
  const auto uploaded = carfolder::uploadFilesForCarID(car);
  ASSERT_EQ(uploaded.size(), 1u);
  addReplies(5, 100);
  cache().persistArchive();

  history().uploadFileWasAccepted(car, uploaded[0]);
  carfolder::removeUploadFile(car, uploaded[0].filename().string());
  EXPECT_EQ(rowsInFile(), kept.days == 0 ? 5 : 105);

  // Time passes: the upload moment moves back, and the next program applies the days.
  restartProcess();
  const std::string back = "UPDATE replies SET uploaded_at = uploaded_at - " +
                           std::to_string(kept.daysSinceUpload * 86400) + " WHERE uploaded_at IS NOT NULL";
  changeFile(back.c_str());
  history().setDaysKeptAfterUpload(kept.days);
  EXPECT_EQ(rowsInFile(), kept.rowsLeft);
  EXPECT_EQ(replies().size(), static_cast<std::size_t>(kept.rowsLeft));
}

INSTANTIATE_TEST_SUITE_P(Days, ReplyHistoryDaysTest,
                         testing::Values(KeptCase{0, 0, 5}, KeptCase{3, 2, 105}, KeptCase{1, 2, 5},
                                         KeptCase{ReplyHistory::kDefaultDaysKept, 364, 105},
                                         KeptCase{ReplyHistory::kDefaultDaysKept, 366, 5}));

TEST_F(ReplyHistoryTest, ARemovedCarTakesItsRepliesAlong) {
  auto& cars = CarObjectCacheManager::defaultCacheManager();
  auto stored = CarObject::newCar();
  cars.addCar(stored);
  cache().addScanToolResponseForCar(makeResponse(0x0C), stored->carID());
  addReplies(2);
  cache().persistArchive();
  cars.removeCar(stored);
  EXPECT_EQ(rowsInFile(), 2);
  EXPECT_EQ(replies().size(), 2u);
}

}  // namespace
