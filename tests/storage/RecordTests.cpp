// drivanta-cli record against the ELM327 simulator, stopped the way a user stops it.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "storage/CarFolder.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

class RecordTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
    simulator = std::make_unique<ChildProcess>(ELM327_SIM_PROGRAM, std::vector<std::string>{"--port", "0"},
                                               home.root());
    std::smatch found;
    std::string out;
    ASSERT_TRUE(pumpUntil(
        [&] {
          out = simulator->standardOutput();
          return std::regex_search(out, found, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
        },
        std::chrono::seconds(15)))
        << simulator->standardError();
    port = found[1];
    auto added = runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "add", "--name", "Logger"}, home.root());
    ASSERT_EQ(added.status, 0) << added.err;
    carID = added.out.substr(0, added.out.find('\n'));
  }
  void TearDown() override { ScanToolResponseCacheManager::defaultCacheManager().resetForTesting(); }

  // Replies in the car's upload files plus those left in its archive.
  std::size_t repliesKept() {
    std::size_t kept = 0;
    for (const auto& file : carfolder::uploadFilesForCarID(carID)) {
      auto json = nlohmann::json::parse(readTextFile(file).value_or(""), nullptr, false);
      EXPECT_TRUE(json.is_array()) << file;
      kept += json.is_array() ? json.size() : 0;
    }
    auto& cache = ScanToolResponseCacheManager::defaultCacheManager();
    cache.resetForTesting();
    cache.loadArchive(carID);
    return kept + cache.responsesForCar(carID).value_or(ScanToolResponseList{}).size();
  }

  TemporaryHome home;  // both children inherit it
  std::unique_ptr<ChildProcess> simulator;
  std::string port, carID;
};

TEST_P(RecordTest, StopSignalLeavesEveryDeliveredReplyOnDisk) {
  ChildProcess recorder(DRIVANTA_CLI_PROGRAM, {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
                        home.root());
  // Past the first flush of 100, so that replies sit both in upload files and in memory.
  ASSERT_TRUE(pumpUntil([&] { return !carfolder::uploadFilesForCarID(carID).empty(); }, std::chrono::seconds(60)))
      << recorder.standardError().substr(0, 4000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder.signal(GetParam());
  auto status = recorder.wait(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "still running after the stop signal";
  EXPECT_EQ(*status, 128 + GetParam()) << recorder.standardError().substr(0, 4000);  // 130 for Ctrl-C

  std::smatch found;
  const std::string out = recorder.standardOutput();
  ASSERT_TRUE(std::regex_search(out, found, std::regex("recorded ([0-9]+) replies"))) << out;
  const std::size_t recorded = std::stoul(found[1]);
  EXPECT_GT(recorded, 100u);
  EXPECT_EQ(repliesKept(), recorded);

  auto cars = runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "--json"}, home.root());
  auto listed = nlohmann::json::parse(cars.out);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["synchronized"], false);
  EXPECT_EQ(listed[0]["uploadFilesWaiting"], carfolder::uploadFilesForCarID(carID).size());
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& signal) {
                           return signal.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGINT");
                         });

TEST_F(RecordTest, EndsByItselfAfterTheGivenSecondsAndPersists) {
  auto result = runProgram(DRIVANTA_CLI_PROGRAM,
                           {"record", "--car", carID, "--host", "127.0.0.1", "--port", port, "--seconds", "6"},
                           home.root());
  EXPECT_EQ(result.status, 0) << result.err.substr(0, 4000);
  std::smatch found;
  ASSERT_TRUE(std::regex_search(result.out, found, std::regex("recorded ([0-9]+) replies"))) << result.out;
  EXPECT_EQ(repliesKept(), std::stoul(found[1]));
}

TEST_F(RecordTest, RefusesAnUnknownOrMalformedCar) {
  EXPECT_EQ(runProgram(DRIVANTA_CLI_PROGRAM,
                       {"record", "--car", "../../x", "--host", "127.0.0.1", "--port", port}, home.root())
                .status,
            2);
  EXPECT_EQ(runProgram(DRIVANTA_CLI_PROGRAM,
                       {"record", "--car", "0F8FAD5B-D9CB-469F-A165-70867728950E", "--host", "127.0.0.1", "--port",
                        port},
                       home.root())
                .status,
            1);
}

// The car list as another program changes it while a recorder runs: the recorder's
// own write at its end takes those changes in instead of writing its old list over them.
TEST_F(RecordTest, CarsAddedAndRemovedWhileARecorderRunsStaySo) {
  auto other = runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "add", "--name", "Gone soon"}, home.root());
  ASSERT_EQ(other.status, 0) << other.err;
  const std::string goneID = other.out.substr(0, 36);
  ChildProcess recorder(DRIVANTA_CLI_PROGRAM, {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
                        home.root());
  ASSERT_TRUE(pumpUntil([&] { return recorder.standardOutput().find("adapter ready") != std::string::npos; },
                        std::chrono::seconds(30)))
      << recorder.standardError().substr(0, 4000);

  auto added = runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "add", "--name", "Added meanwhile"}, home.root());
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string addedID = added.out.substr(0, 36);
  ASSERT_EQ(runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "remove", goneID, "--yes"}, home.root()).status, 0);
  recorder.signal(SIGTERM);
  ASSERT_TRUE(recorder.wait(std::chrono::seconds(20)));

  auto listed = nlohmann::json::parse(runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "--json"}, home.root()).out);
  std::vector<std::string> ids;
  for (const auto& car : listed) ids.push_back(car["car_id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{carID, addedID}));
  EXPECT_FALSE(std::filesystem::exists(home.documents() / goneID));
}

TEST_F(RecordTest, ACarBeingRecordedIsNotRemoved) {
  ChildProcess recorder(DRIVANTA_CLI_PROGRAM, {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
                        home.root());
  ASSERT_TRUE(pumpUntil([&] { return !carfolder::uploadFilesForCarID(carID).empty(); }, std::chrono::seconds(60)))
      << recorder.standardError().substr(0, 4000);
  auto removed = runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "remove", carID, "--yes"}, home.root());
  EXPECT_EQ(removed.status, 1);
  EXPECT_NE(removed.err.find("Logger is being recorded by another program"), std::string::npos) << removed.err;
  recorder.signal(SIGTERM);
  ASSERT_TRUE(recorder.wait(std::chrono::seconds(20)));

  auto listed = nlohmann::json::parse(runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "--json"}, home.root()).out);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["car_id"], carID);
  std::smatch found;
  const std::string out = recorder.standardOutput();
  ASSERT_TRUE(std::regex_search(out, found, std::regex("recorded ([0-9]+) replies"))) << out;
  EXPECT_EQ(repliesKept(), std::stoul(found[1]));
  // Once the recording has ended, the car can go.
  EXPECT_EQ(runProgram(DRIVANTA_CLI_PROGRAM, {"cars", "remove", carID, "--yes"}, home.root()).status, 0);
}

}  // namespace
