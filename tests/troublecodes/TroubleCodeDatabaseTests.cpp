/*
 * Checks how TroubleCodeDatabase turns a code into entries by giving it files of different content
 * and condition. Each test builds a file at the fixture's path, looks codes up and compares the
 * complete list of entries. A code without a row, or a file that cannot be used, must give the
 * single fallback entry built by unknown(). The look-ups must also leave no descriptor open and
 * must not create or change the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "sensors/TroubleCodeDatabase.h"
#include "tests/support/TestSupport.h"
#include "tests/troublecodes/FixtureDatabase.h"

namespace {

// The fallback entry repeats the requested code exactly as given, so it can be compared even for
// codes with odd bytes or great length.
const std::vector<TroubleCodeEntry> unknown(const std::string& code) {
  return {TroubleCodeEntry{code, "Unknown", "No description available, code not in database."}};
}

// Descriptors this process holds on the file (look-ups must leave none).
int openHandlesOn(const std::filesystem::path& file) {
  int count = 0;
  std::error_code error;
  // On Linux each entry of this folder is a symbolic link from a descriptor number to the file it
  // has open. The error_code overloads report trouble through the variable instead of throwing.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    auto target = std::filesystem::read_symlink(fd.path(), error);
    // A link that cannot be read, such as that of a descriptor closed in the meantime, is skipped.
    // Link targets are absolute, so the file is made absolute before comparing.
    if (!error && target == std::filesystem::absolute(file)) ++count;
  }
  return count;
}

class TroubleCodeLookUp : public ::testing::Test {
 protected:
  TemporaryHome home;
  // Only a name at first: each test decides what, if anything, is put there.
  std::filesystem::path path = home.root() / "codes.db";
};

// Vectors compare in order, so the Generic, Ford and Honda rows must come back in just this
// sequence. P0420 is absent from the fixture and gives the fallback.
TEST_F(TroubleCodeLookUp, GivesEveryRowOfTheCodeInTableOrderReadByPosition) {
  makeThreeRowFixture(path);
  TroubleCodeDatabase database(path);
  EXPECT_EQ(database.entriesForTroubleCode("P0301"),
            (std::vector<TroubleCodeEntry>{{"P0301", "Generic", "Cylinder 1 misfire detected"},
                                           {"P0301", "Ford", "Ford's reading of cylinder 1 misfire"},
                                           {"P0301", "Honda", "Honda's reading of cylinder 1 misfire"}}));
  EXPECT_EQ(database.entriesForTroubleCode("P0171"),
            (std::vector<TroubleCodeEntry>{{"P0171", "Generic", "Mixture too lean, bank 1"}}));
  EXPECT_EQ(database.entriesForTroubleCode("P0420"), unknown("P0420"));
}

TEST_F(TroubleCodeLookUp, KeepsNoHandleOpenAndSeesTheFileAsItIsAtEachCall) {
  makeThreeRowFixture(path);
  TroubleCodeDatabase database(path);
  ASSERT_EQ(database.entriesForTroubleCode("P0301").size(), 3u);
  EXPECT_EQ(openHandlesOn(path), 0);
  EXPECT_EQ(database.entriesForTroubleCode("P0420"), unknown("P0420"));
  EXPECT_EQ(openHandlesOn(path), 0);

  // The file is replaced under the same database object. P0420 must now be found and P0301 must
  // now be missing, which would fail if the object kept rows or an open connection from the
  // earlier calls.
  std::filesystem::remove(path);
  makeFixtureDatabase(path, {{"P0420", "Generic", "Catalyst efficiency low, bank 1"}});
  EXPECT_EQ(database.entriesForTroubleCode("P0420"),
            (std::vector<TroubleCodeEntry>{{"P0420", "Generic", "Catalyst efficiency low, bank 1"}}));
  EXPECT_EQ(database.entriesForTroubleCode("P0301"), unknown("P0301"));
}

TEST_F(TroubleCodeLookUp, FallsBackWhenTheFileIsMissingOrUnusable) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  };
  const std::vector<Case> cases = {
      {"missing file", [](const std::filesystem::path&) {}},
      {"empty file", [](const std::filesystem::path& p) { writeFile(p, ""); }},
      {"not a database", [](const std::filesystem::path& p) { writeFile(p, std::string(4096, 'x')); }},
      {"truncated database",
       [](const std::filesystem::path& p) {
         makeThreeRowFixture(p);
         // The SQLite file header is 100 bytes long, so the file still begins like a database but
         // has lost its tables.
         std::filesystem::resize_file(p, 100);
       }},
      {"folder in its place", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"no such table", [](const std::filesystem::path& p) { runSql(p, "CREATE TABLE other (code TEXT)"); }},
      {"too few columns",
       [](const std::filesystem::path& p) {
         // The code matches a row, but there is no fifth column from which to take the summary.
         runSql(p,
                "CREATE TABLE dtc_diagnostictroublecode (id INTEGER, code TEXT, system TEXT, manufacturer TEXT);"
                "INSERT INTO dtc_diagnostictroublecode VALUES (1, 'P0301', 'Powertrain', 'Generic')");
       }},
      {"table without a code column",
       [](const std::filesystem::path& p) {
         // Five columns with fitting values, but none is called code, so the query has nothing to
         // compare with.
         runSql(p, "CREATE TABLE dtc_diagnostictroublecode (a, b, c, d, e);"
                   "INSERT INTO dtc_diagnostictroublecode VALUES (1, 'P0301', 'x', 'Generic', 'text')");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case made; remove_all is needed because one case leaves a folder.
    std::filesystem::remove_all(path);
    c.make(path);
    // False for the missing file, where the look-up must not bring an empty database into being.
    bool existed = std::filesystem::exists(path);
    EXPECT_EQ(TroubleCodeDatabase(path).entriesForTroubleCode("P0301"), unknown("P0301"));
    EXPECT_EQ(std::filesystem::exists(path), existed) << "a read-only look-up creates nothing";
    EXPECT_EQ(openHandlesOn(path), 0);
  }
  // An empty path is what loadTroubleCodeDatabase gives when there is no documents folder.
  EXPECT_EQ(TroubleCodeDatabase({}).entriesForTroubleCode("P0301"), unknown("P0301"));
}

TEST_F(TroubleCodeLookUp, FallsBackWhenTheFileMayNotBeRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  makeThreeRowFixture(path);
  // Mode 0 takes the read permission from the owner too. The file can still be deleted afterwards,
  // since that depends on the permissions of its folder.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  EXPECT_EQ(TroubleCodeDatabase(path).entriesForTroubleCode("P0301"), unknown("P0301"));
}

// A row with missing texts still counts as found, so the result is that row with empty texts and
// not the fallback.
TEST_F(TroubleCodeLookUp, NullTextsBecomeEmptyTexts) {
  runSql(path, "CREATE TABLE dtc_diagnostictroublecode (id, code, system, manufacturer, summary);"
               "INSERT INTO dtc_diagnostictroublecode VALUES (1, 'P0301', NULL, NULL, NULL)");
  EXPECT_EQ(TroubleCodeDatabase(path).entriesForTroubleCode("P0301"),
            (std::vector<TroubleCodeEntry>{{"P0301", "", ""}}));
}

TEST_F(TroubleCodeLookUp, CodeTextIsOnlyEverAValueThatFindsNothingUnlessEqual) {
  makeThreeRowFixture(path);
  const std::string before = fileContent(path);
  TroubleCodeDatabase database(path);
  // Quotes and semicolons would matter if the code were pasted into the SQL, "%" and "P030_" if it
  // were matched as a pattern, and "p0301" and the trailing space if the comparison were loose.
  // The explicit length 13 keeps the zero byte and "garbage" in the string, so a look-up that
  // stopped at the zero byte would wrongly find P0301.
  const std::vector<std::string> codes = {
      "P0301' OR '1'='1",
      "P0301\" OR \"1\"=\"1",
      "'; DROP TABLE dtc_diagnostictroublecode; --",
      "P0301'; DELETE FROM dtc_diagnostictroublecode; --",
      "%",
      "P030_",
      "P0301 ",
      "p0301",
      std::string("P0301\0garbage", 13),
      "",
      std::string(100000, 'P'),
      "\xff\xfe P0301",
  };
  for (const auto& code : codes) {
    // Cut to 60 characters so that the code of 100000 letters does not flood a failure message.
    SCOPED_TRACE(code.substr(0, 60));
    EXPECT_EQ(database.entriesForTroubleCode(code), unknown(code));
  }
  // Unchanged bytes show that neither the DROP nor the DELETE was carried out.
  EXPECT_EQ(fileContent(path), before);
  EXPECT_EQ(database.entriesForTroubleCode("P0301").size(), 3u);
}

}  // namespace
