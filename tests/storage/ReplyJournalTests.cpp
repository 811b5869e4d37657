// The reply journal: every cached reply survives the end of its process, however it
// ends, and turns into an upload file when the next program opens the stored cars.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Notifications.h"
#include "storage/CarFolder.h"
#include "storage/ReplyJournal.h"
#include "storage/StorageWriteFailure.h"
#include "storage/UploadFile.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

class ReplyJournalTest : public StorageTest {
 protected:
  ScanToolResponseCacheManager& cache() { return ScanToolResponseCacheManager::defaultCacheManager(); }
  std::filesystem::path folder() const { return documents() / car; }
  // The one journal in the car folder.
  std::filesystem::path journal() const {
    auto journals = replyJournalsIn(folder());
    EXPECT_EQ(journals.size(), 1u);
    return journals.empty() ? folder() / "none" : journals.front();
  }
  // What every journal in the car folder holds.
  std::string journalText() const {
    std::string text;
    for (const auto& each : replyJournalsIn(folder())) text += readTextFile(each).value_or("");
    return text;
  }
  long journalLines() const {
    auto text = journalText();
    return std::count(text.begin(), text.end(), '\n');
  }

  // Replies for pids first, first + 1, ...; the list of them as a flush would write it.
  ScanToolResponseList addReplies(int count, std::uint32_t first = 0) {
    ScanToolResponseList added;
    for (int i = 0; i < count; ++i) {
      added.push_back(makeResponse(first + static_cast<std::uint32_t>(i)));
      cache().addScanToolResponseForCar(added.back(), car);
    }
    return added;
  }
  std::vector<std::string> uploadTexts() const {
    std::vector<std::string> texts;
    for (const auto& name : jsonFilesIn(folder())) texts.push_back(readTextFile(folder() / name).value_or(""));
    return texts;
  }
  // The process ends without flushing: what it wrote stays, its memory and locks go.
  void killProcess() { restartProcess(); }

  const std::string car = "0F8FAD5B-D9CB-469F-A165-70867728950E";
};

TEST_F(ReplyJournalTest, EveryCachedReplyIsInTheJournalAndTheNextProgramMakesItAnUploadFile) {
  auto replies = addReplies(5);
  EXPECT_TRUE(jsonFilesIn(folder()).empty());  // the batching of a hundred stays
  killProcess();

  recoverReplyJournals();
  EXPECT_EQ(uploadTexts(), std::vector<std::string>{uploadJsonText(replies)});
  EXPECT_EQ(journalText(), "");
  EXPECT_TRUE(replyJournalsIn(folder()).empty()) << "a recovered journal goes";
  for (const char* name : {"ScanToolResponseJournal.log", "ScanToolResponseJournal-12-0F8FAD5B.log"}) {
    EXPECT_FALSE(carfolder::isUploadFileName(name));
    EXPECT_TRUE(isReplyJournalFileName(name));
  }

  recoverReplyJournals();  // nothing twice
  EXPECT_EQ(uploadTexts().size(), 1u);
}

TEST_F(ReplyJournalTest, AFlushOrAnOrderlyEndEmptiesTheJournal) {
  addReplies(99);
  EXPECT_EQ(journalLines(), 99);
  addReplies(1, 99);
  EXPECT_EQ(jsonFilesIn(folder()).size(), 1u);
  EXPECT_EQ(journalText(), "");
  auto rest = addReplies(3, 100);
  EXPECT_EQ(journalLines(), 3);

  cache().persistArchive();
  EXPECT_EQ(journalText(), "");
  auto texts = uploadTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), uploadJsonText(rest)), 1);
  killProcess();
  recoverReplyJournals();
  EXPECT_EQ(uploadTexts().size(), 2u);  // nothing came back twice
}

TEST_F(ReplyJournalTest, ATornLastLineOrADamagedLineIsDroppedAloneAndTheRestIsKept) {
  auto replies = addReplies(4);
  killProcess();
  std::string text = journalText();
  auto second = text.find('\n') + 1;
  auto third = text.find('\n', second) + 1;
  text[second + 20] = text[second + 20] == '1' ? '2' : '1';   // a flipped digit in the second line
  text.insert(third, std::string(12, '\0') + "\n");            // a stale block between lines
  text.insert(third, replyJournalLineOfText("{\"hello\":1}"));  // whole and checksummed, but no reply
  text += text.substr(0, 50);                                  // the fifth, torn by the kill
  ASSERT_TRUE(writeFileAtomically(journal(), text));

  LogCapture log;
  recoverReplyJournals();
  EXPECT_EQ(uploadTexts(), std::vector<std::string>{uploadJsonText({replies[0], replies[2], replies[3]})});
  EXPECT_EQ(log.count("[ERROR]"), 1u);  // three damaged lines; the torn one is expected after a kill
  EXPECT_TRUE(log.contains("Dropped 3 damaged lines"));
  EXPECT_EQ(journalText(), "");
}

TEST_F(ReplyJournalTest, AJournalOfARunningProgramIsLeftToIt) {
  auto replies = addReplies(3);
  recoverReplyJournals();  // this process still holds the journal
  EXPECT_TRUE(jsonFilesIn(folder()).empty());
  EXPECT_EQ(journalLines(), 3);

  // A second program recording the same car meanwhile has a journal of its own.
  int other = ::open(journal().c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  killProcess();
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);  // the first program, still running
  auto second = addReplies(2, 3);
  ASSERT_EQ(replyJournalsIn(folder()).size(), 2u);
  EXPECT_EQ(journalLines(), 5);
  ::close(other);  // the first program ends
  killProcess();   // and the second one is killed

  recoverReplyJournals();
  auto texts = uploadTexts();
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> expected{uploadJsonText(replies), uploadJsonText(second)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
}

// An upload file bigger than this cannot be written: a disk full for everything but a few lines.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &_old);
    _oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    rlimit limit{bytes, _old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_old);
    std::signal(SIGXFSZ, _oldHandler);
  }

 private:
  rlimit _old{};
  void (*_oldHandler)(int);
};

TEST_F(ReplyJournalTest, AJournalThatCouldNotBeRecoveredStaysUntilItsRepliesAreInAnUploadFile) {
  auto earlier = addReplies(50);
  killProcess();
  {
    FileSizeLimit full(4096);  // the earlier 50 do not fit into one upload file, a few new lines do
    addReplies(5, 50);
  }
  ASSERT_EQ(replyJournalsIn(folder()).size(), 2u) << "the earlier journal stays beside this program's";
  addReplies(95, 55);  // this program's hundred: its flush empties its own journal only
  EXPECT_EQ(journalLines(), 50);
  killProcess();
  recoverReplyJournals();
  std::size_t kept = 0;
  for (const auto& text : uploadTexts()) kept += nlohmann::json::parse(text).size();
  EXPECT_EQ(kept, 150u);
}

TEST_F(ReplyJournalTest, OnAFullDiskRepliesWaitInMemoryBoundedAndAreWrittenWhenSpaceReturns) {
  int reports = 0;
  int token = NotificationCenter::defaultCenter().addObserver(kRecordedDataNotWrittenNotification,
                                                               [&](const Notification&) { ++reports; });
  LogCapture log;
  const std::size_t limit = ScanToolResponseCacheManager::kMemoryLimit;
  {
    FileSizeLimit full(0);  // nothing can be written
    addReplies(static_cast<int>(limit + 500));
  }
  EXPECT_EQ(reports, 1) << "a full disk is reported once, not once a reply";
  EXPECT_EQ(cache().responsesForCar(car)->size(), limit);
  EXPECT_EQ(cache().droppedResponses(), 500u);
  // A failed flush is not tried again at every reply: no rewrite of a growing list each time.
  EXPECT_LT(log.count("Flushing ["), 100u);  // about one a second, not one a reply (10,400)
  EXPECT_TRUE(jsonFilesIn(folder()).empty());

  std::this_thread::sleep_for(ScanToolResponseCacheManager::kFlushRetryInterval);
  addReplies(1, 0);  // space is back
  EXPECT_EQ(cache().responsesForCar(car)->size(), 1u);
  ASSERT_EQ(uploadTexts().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(uploadTexts()[0]).size(), limit);
  EXPECT_EQ(journalLines(), 1) << "the journal holds what memory holds";
  NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ReplyJournalTest, TheFirstReplyOfAProgramRecoversWhatTheLastOneLeft) {
  auto earlier = addReplies(5);
  killProcess();
  auto later = addReplies(2, 5);
  EXPECT_EQ(uploadTexts(), std::vector<std::string>{uploadJsonText(earlier)});
  EXPECT_EQ(cache().responsesForCar(car)->size(), 2u);
  EXPECT_EQ(journalLines(), 2);
}

TEST_F(ReplyJournalTest, ArchivedRepliesFlushedWithNewOnesDoNotComeBack) {
  addReplies(30);
  cache().persistArchiveForCar(car);  // as when a flush failed at the end: the replies wait in the archive
  EXPECT_EQ(journalText(), "");        // and so not in the journal as well
  killProcess();

  addReplies(70, 30);  // the archive's 30 and 70 new ones: one flush
  ASSERT_EQ(jsonFilesIn(folder()).size(), 1u);
  killProcess();
  cache().loadArchive(car);
  EXPECT_EQ(cache().responsesForCar(car)->size(), 0u);
}

}  // namespace
