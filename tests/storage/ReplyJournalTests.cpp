// The reply journal: every cached reply survives the end of its process, however it
// ends, and turns into an upload file when the next program opens the stored cars.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Files.h"
#include "storage/CarFolder.h"
#include "storage/ReplyJournal.h"
#include "storage/UploadFile.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

class ReplyJournalTest : public StorageTest {
 protected:
  ScanToolResponseCacheManager& cache() { return ScanToolResponseCacheManager::defaultCacheManager(); }
  std::filesystem::path folder() const { return documents() / car; }
  std::filesystem::path journal() const { return folder() / ReplyJournal::kFileName; }
  std::string journalText() const { return readTextFile(journal()).value_or(""); }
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
  EXPECT_FALSE(carfolder::isUploadFileName(ReplyJournal::kFileName));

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
  text += text.substr(0, 50);                                  // the fifth, torn by the kill
  ASSERT_TRUE(writeFileAtomically(journal(), text));

  LogCapture log;
  recoverReplyJournals();
  EXPECT_EQ(uploadTexts(), std::vector<std::string>{uploadJsonText({replies[0], replies[2], replies[3]})});
  EXPECT_EQ(log.count("[ERROR]"), 1u);  // two damaged lines; the torn one is expected after a kill
  EXPECT_EQ(journalText(), "");
}

TEST_F(ReplyJournalTest, AJournalOfARunningProgramIsLeftToIt) {
  auto replies = addReplies(3);
  recoverReplyJournals();  // this process still holds the journal
  EXPECT_TRUE(jsonFilesIn(folder()).empty());
  EXPECT_EQ(journalLines(), 3);

  // Another program that records the same car meanwhile keeps its replies without it.
  int other = ::open(journal().c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  killProcess();
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  LogCapture log;
  addReplies(1, 3);
  EXPECT_EQ(log.count("held by another program"), 1u);
  EXPECT_EQ(journalLines(), 3);
  ::close(other);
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
