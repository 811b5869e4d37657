/*
 * Checks how loadTroubleCodeDatabase finds or installs the database in the documents folder. The
 * fixture points the resource folder into a temporary home, so each test decides which file is
 * shipped and which is already installed. A missing copy is made from the shipped file, an
 * existing one is left as it is, and when neither works the look-ups still answer with the
 * fallback entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "sensors/TroubleCodeDatabase.h"
#include "tests/support/TestSupport.h"
#include "tests/troublecodes/FixtureDatabase.h"

namespace {

// Points one environment variable elsewhere while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : _name(name) {
    // Copied into a string because the setenv that follows may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) _old = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that did not exist before is removed again, since an empty value is not the same as
  // none.
  ~ScopedVariable() {
    if (_old) ::setenv(_name, _old->c_str(), 1);
    else ::unsetenv(_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the uses here pass string
  // literals.
  const char* _name;
  std::optional<std::string> _old;
};

// A directory is listed in no fixed order, so the names are sorted to make comparisons repeatable.
// A folder that does not exist makes the iterator throw.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class TroubleCodeInstallation : public ::testing::Test {
 protected:
  // The order of these members matters: the paths are derived from home, and on destruction the
  // variable is restored before home goes away.
  TemporaryHome home;
  std::filesystem::path resources = home.root() / "resources";
  ScopedVariable resourceFolder{"DRIVANTA_RESOURCE_DIR", resources.string()};
  std::filesystem::path shipped = resources / "QuenmarshTroubleCodeDB.db";
  std::filesystem::path installed = home.documents() / "QuenmarshTroubleCodeDB.db";

  // Makes the folder but no database in it, so a test that ships nothing sees a missing file.
  void SetUp() override { std::filesystem::create_directories(resources); }
};

TEST_F(TroubleCodeInstallation, FirstUseCopiesTheShippedFileIntoTheDocumentsFolder) {
  makeThreeRowFixture(shipped);
  auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
  EXPECT_EQ(database.troubleCodeDBPath(), installed);
  EXPECT_EQ(fileContent(installed), fileContent(shipped));
  EXPECT_EQ(namesIn(home.documents()), std::vector<std::string>{"QuenmarshTroubleCodeDB.db"}) << "no leftovers";
  EXPECT_EQ(database.entriesForTroubleCode("P0301").size(), 3u);
}

TEST_F(TroubleCodeInstallation, ACopyAlreadyThereIsNeverReplacedEvenByANewerShippedFile) {
  std::filesystem::create_directories(home.documents());
  makeFixtureDatabase(installed, {{"P0420", "Generic", "the user's own copy"}});
  const std::string own = fileContent(installed);
  makeThreeRowFixture(shipped);
  // Makes the shipped file a day newer, so a rule that replaced older copies would show itself
  // here.
  std::filesystem::last_write_time(shipped, std::filesystem::last_write_time(installed) + std::chrono::hours(24));

  // The second round checks that a repeated load leaves the copy alone as well.
  for (int use = 0; use < 2; ++use) {
    auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
    EXPECT_EQ(fileContent(installed), own);
    EXPECT_EQ(database.entriesForTroubleCode("P0420").front().summary, "the user's own copy");
    EXPECT_EQ(database.entriesForTroubleCode("P0301").front().manufacturer, "Unknown");
  }
}

TEST_F(TroubleCodeInstallation, AnUnusableFileAlreadyThereIsLeftAloneToo) {
  std::filesystem::create_directories(home.documents());
  writeFile(installed, "not a database");
  makeThreeRowFixture(shipped);
  auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
  EXPECT_EQ(fileContent(installed), "not a database");
  EXPECT_EQ(database.entriesForTroubleCode("P0301").front().manufacturer, "Unknown");
}

TEST_F(TroubleCodeInstallation, AFailedCopyLeavesNothingBehindAndALaterUseTriesAgain) {
  auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();  // nothing shipped yet
  EXPECT_EQ(database.troubleCodeDBPath(), installed);
  EXPECT_EQ(database.entriesForTroubleCode("P0301").front().manufacturer, "Unknown");
  // Neither a partial copy nor a temporary file may remain, as a leftover at the installed path
  // would be kept by later loads.
  EXPECT_TRUE(namesIn(home.documents()).empty());

  makeThreeRowFixture(shipped);
  EXPECT_EQ(TroubleCodeDatabase::loadTroubleCodeDatabase().entriesForTroubleCode("P0301").size(), 3u);
}

TEST_F(TroubleCodeInstallation, WithoutADocumentsFolderLookUpsFallBack) {
  makeThreeRowFixture(shipped);
  writeFile(home.root() / "plain-file", "");
  // Nothing can be created below a regular file, so no documents folder can exist there. The load
  // must then give an empty path and not throw.
  ScopedVariable data("XDG_DATA_HOME", (home.root() / "plain-file" / "below").string());
  auto database = TroubleCodeDatabase::loadTroubleCodeDatabase();
  EXPECT_TRUE(database.troubleCodeDBPath().empty());
  EXPECT_EQ(database.entriesForTroubleCode("P0301").front().manufacturer, "Unknown");
}

}  // namespace
