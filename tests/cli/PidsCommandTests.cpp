// drivanta-cli pids --custom: the user's custom-parameters.json as the program lists it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/CliTestSupport.h"

namespace {

constexpr const char* kOneGoodOneBad = R"([
  {"name": "Transmission Fluid Temperature", "shortName": "TFT", "header": "7E1", "service": "22", "pid": "1940",
   "formula": "A-40", "unit": "C", "min": -40, "max": 215},
  {"name": "Bad", "shortName": "BAD", "service": "22", "pid": "F40D", "formula": "A+X", "unit": "", "min": 0, "max": 1},
  {"name": "Boost Pressure", "shortName": "BOOST", "service": "21", "pid": "0A", "formula": "(A*256+B)/100",
   "unit": "bar", "min": 0, "max": 3.5}
])";

TEST(PidsCommand, CustomListsTheGoodEntriesAndRefusesTheBadOnStandardError) {
  TemporaryHome home;
  writeCustomParameters(home, kOneGoodOneBad);
  auto text = runCli(home, {"pids", "--custom"});
  EXPECT_EQ(text.status, 1) << "a refused entry fails the run";
  EXPECT_NE(text.out.find("22   1940  TFT       Transmission Fluid Temperature"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("-40 to 215"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("21   0A    BOOST"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("BAD"), std::string::npos) << text.out;
  EXPECT_EQ(occurrences(text.err, "\n"), 1u) << text.err;
  EXPECT_NE(text.err.find("custom-parameters.json: line 4 (entry 2): formula \"A+X\""), std::string::npos) << text.err;

  auto json = runCli(home, {"pids", "--custom", "--json"});
  EXPECT_EQ(json.status, 1);
  auto rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["service"], "22");
  EXPECT_EQ(rows[0]["pid"], "1940");
  EXPECT_EQ(rows[0]["header"], "7E1");
  EXPECT_EQ(rows[0]["unit"], "C");
  EXPECT_EQ(rows[0]["min"], -40);
  EXPECT_TRUE(rows[1]["header"].is_null());
  EXPECT_EQ(rows[1]["formula"], "(A*256+B)/100");
}

TEST(PidsCommand, CustomWithoutAFileListsNothingAndABrokenFileFails) {
  TemporaryHome home;
  auto none = runCli(home, {"pids", "--custom", "--json"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(nlohmann::json::parse(none.out), nlohmann::json::array());

  writeCustomParameters(home, "[\n  {\"name\": \n");
  auto broken = runCli(home, {"pids", "--custom"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("custom-parameters.json: line 3: not JSON"), std::string::npos) << broken.err;

  auto mixed = runCli(home, {"pids", "--custom", "--supported"});
  EXPECT_EQ(mixed.status, 2) << "the file asks no car";
}

TEST(PidsCommand, WithoutCustomTheStandardTableIsUnchanged) {
  TemporaryHome plain;
  auto expected = runCli(plain, {"pids", "--json"});
  TemporaryHome home;
  writeCustomParameters(home, kOneGoodOneBad);
  for (const auto& args : {std::vector<std::string>{"pids"}, std::vector<std::string>{"pids", "--json"}}) {
    auto result = runCli(home, args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_EQ(result.out, runCli(plain, args).out);
    EXPECT_EQ(result.out.find("Transmission Fluid Temperature"), std::string::npos);
  }
  EXPECT_GT(nlohmann::json::parse(expected.out).size(), 100u);
}

}  // namespace
