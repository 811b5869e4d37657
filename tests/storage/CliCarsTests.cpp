#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Uuid.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TerminalProgram.h"
#include "tests/support/TestSupport.h"

namespace {

std::size_t cliDisplayWidth(const std::string& line) {
  std::size_t width = 0;
  for (char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

class CliCarsTest : public testing::Test {
 protected:
  ProgramResult cli(const std::vector<std::string>& args, const std::string& input = "") {
    return runProgram(DRIVANTA_CLI_PROGRAM, args, home.root(), input);
  }
  nlohmann::json listed() {
    auto result = cli({"cars", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out);
  }
  std::filesystem::path documents() const { return home.documents(); }

  TemporaryHome home;  // the child inherits the temporary XDG_DATA_HOME
};

TEST_F(CliCarsTest, AddListAndRemoveACar) {
  EXPECT_EQ(listed(), nlohmann::json::array());
  auto added = cli({"cars", "add", "--name", "Blue \"van\"", "--year", "1996", "--make", "Ford", "--model", "Transit"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string id = added.out.substr(0, added.out.find('\n'));
  ASSERT_TRUE(isCanonicalUUID(id)) << added.out;
  ASSERT_TRUE(std::filesystem::is_directory(documents() / id));
  std::ofstream(documents() / id / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json") << "[]";

  auto cars = listed();
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0]["car_id"], id);
  EXPECT_EQ(cars[0]["name"], "Blue \"van\"");
  EXPECT_EQ(cars[0]["year"], "1996");
  EXPECT_EQ(cars[0]["make"], "Ford");
  EXPECT_EQ(cars[0]["model"], "Transit");
  EXPECT_EQ(cars[0]["lastUpload"], nullptr);
  EXPECT_EQ(cars[0]["existsOnServer"], false);
  EXPECT_EQ(cars[0]["synchronized"], false);
  EXPECT_EQ(cars[0]["uploadFilesWaiting"], 1);
  auto table = cli({"cars"});
  EXPECT_NE(table.out.find(id), std::string::npos);
  EXPECT_NE(table.out.find("1 upload file\n"), std::string::npos) << table.out;
  std::istringstream lines(table.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(cliDisplayWidth(line), 80u) << line;

  auto removed = cli({"cars", "remove", id});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(std::filesystem::exists(documents() / id));
  EXPECT_EQ(listed(), nlohmann::json::array());
  EXPECT_EQ(cli({"cars", "remove", id}).status, 1);  // no longer there
}

TEST_F(CliCarsTest, RemovingACarWithWaitingRepliesAsksFirst) {
  auto added = cli({"cars", "add", "--name", "Van"});
  ASSERT_EQ(added.status, 0) << added.err;
  std::string id = added.out.substr(0, 36);
  std::ofstream(documents() / id / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json") << "[{},{}]";

  // Without a terminal nobody can confirm: a pipe's "yes" is not taken for the user's.
  for (const char* piped : {"", "no\n", "yes\n"}) {
    auto unconfirmed = cli({"cars", "remove", id}, piped);
    EXPECT_EQ(unconfirmed.status, 2) << piped;
    EXPECT_NE(unconfirmed.err.find("Van has 2 recorded replies not yet uploaded"), std::string::npos) << unconfirmed.err;
    EXPECT_NE(unconfirmed.err.find("pass --yes to remove the car"), std::string::npos) << unconfirmed.err;
    EXPECT_TRUE(std::filesystem::exists(documents() / id));
  }
  TerminalSession declining;
  declining.typed = "no\n";
  EXPECT_EQ(runInTerminal(DRIVANTA_CLI_PROGRAM, {"cars", "remove", id}, declining).status, 1);
  EXPECT_EQ(listed().size(), 1u);
  TerminalSession confirming;
  confirming.typed = "yes\n";
  auto removed = runInTerminal(DRIVANTA_CLI_PROGRAM, {"cars", "remove", id}, confirming);
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_NE(removed.output.find("Type yes to remove: "), std::string::npos) << removed.output;
  EXPECT_FALSE(std::filesystem::exists(documents() / id));

  auto again = cli({"cars", "add", "--name", "Van"});
  std::string other = again.out.substr(0, 36);
  std::ofstream(documents() / other / "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json") << "[{}]";
  EXPECT_EQ(cli({"cars", "remove", other, "--yes"}).status, 0);
  EXPECT_EQ(listed(), nlohmann::json::array());
}

// A car is named by its identifier, a unique start of it (any case) or its exact name.
TEST_F(CliCarsTest, ACarIsNamedByAPrefixOfItsIdOrItsName) {
  std::vector<std::string> ids;
  for (const char* name : {"Van", "Blue Van", "Vanessa's car with a name far too long for a table column"}) {
    auto added = cli({"cars", "add", "--name", name});
    ASSERT_EQ(added.status, 0) << added.err;
    ids.push_back(added.out.substr(0, 36));
  }
  // Not a terminal: names are never cut. In a narrow terminal they give way; a wide one shows them whole.
  EXPECT_NE(cli({"cars"}).out.find("  Vanessa's car with a name far too long for a table column  "), std::string::npos);
  TerminalSession narrow;
  narrow.columns = 80;
  auto cut = runInTerminal(DRIVANTA_CLI_PROGRAM, {"cars"}, narrow);
  EXPECT_NE(cut.output.find("Vanessa's ca\xE2\x80\xA6"), std::string::npos) << cut.output;
  std::istringstream lines(cut.output);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(cliDisplayWidth(line), 81u) << line;  // with its \r
  TerminalSession wide;
  wide.columns = 160;
  EXPECT_NE(runInTerminal(DRIVANTA_CLI_PROGRAM, {"cars"}, wide).output.find("far too long for a table column"),
            std::string::npos);

  // By exact name (not "Van" inside "Blue Van"), by a start of the id in lower case.
  std::string prefix = ids[1].substr(0, 8);
  for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool distinct = ids[0].substr(0, 8) != ids[1].substr(0, 8) && ids[2].substr(0, 8) != ids[1].substr(0, 8);
  ASSERT_TRUE(distinct) << "random identifiers that share 8 digits";
  EXPECT_EQ(cli({"cars", "remove", "Van"}).status, 0);
  EXPECT_EQ(cli({"cars", "remove", prefix}).status, 0);
  auto left = listed();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["car_id"], ids[2]);
  auto none = cli({"cars", "remove", "Blue Van"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("not a car identifier, the start of one or a car's name: Blue Van"), std::string::npos);
  ASSERT_EQ(cli({"cars", "add", "--name", "Twin"}).status, 0);
  ASSERT_EQ(cli({"cars", "add", "--name", "Twin"}).status, 0);
  auto twins = cli({"cars", "remove", "Twin"});
  EXPECT_EQ(twins.status, 2);
  EXPECT_NE(twins.err.find("Twin names 2 cars"), std::string::npos) << twins.err;
  EXPECT_EQ(listed().size(), 3u);
}

TEST_F(CliCarsTest, RefusedInputChangesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"cars", "add"}, "Car must have a name"},
      {{"cars", "add", "--name", "", "--year", "1980"}, "Car must have a name"},
      {{"cars", "add", "--name", "Old", "--year", "1995"}, "Car year must be after 1996"},
      {{"cars", "add", "--name", "Old", "--year", "abc"}, "Car year must be after 1996"},
      {{"cars", "add", "--name"}, "--name needs a value"},
      {{"cars", "add", "--name", "X", "--colour", "red"}, "unknown option --colour"},
      {{"cars", "remove", "../../victim"}, "not a car identifier"},
      {{"cars", "remove", "0f8fad5b-d9cb-469f-a165-70867728950e"}, "not a car identifier"},
      {{"cars", "remove"}, "one car identifier"},
      {{"cars", "rename"}, "unknown cars command"},
  };
  std::filesystem::create_directories(home.root() / "victim");
  for (const auto& c : cases) {
    auto result = cli(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_TRUE(std::filesystem::exists(home.root() / "victim"));
  EXPECT_EQ(listed(), nlohmann::json::array());
}

}  // namespace
