#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Uuid.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

class CliCarsTest : public testing::Test {
 protected:
  ProgramResult cli(const std::vector<std::string>& args) {
    return runProgram(DRIVANTA_CLI_PROGRAM, args, home.root());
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
  EXPECT_NE(table.out.find("never"), std::string::npos);

  auto removed = cli({"cars", "remove", id});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(std::filesystem::exists(documents() / id));
  EXPECT_EQ(listed(), nlohmann::json::array());
  EXPECT_EQ(cli({"cars", "remove", id}).status, 1);  // no longer there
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
