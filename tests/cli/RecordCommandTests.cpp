// drivanta-cli record against the ELM327 simulator: stopped the way a user stops it, with
// the cars changed meanwhile, on a connection that drops, and killed with SIGKILL at random
// moments of a scan (every reply the adapter answered is on disk once the next program has
// opened the stored cars, except at most those of the last second).
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "storage/CarFolder.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/Elm327Simulator.h"

namespace {

class RecordTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
    simulator = std::make_unique<ChildProcess>(Elm327Simulator::binary(), std::vector<std::string>{"--port", "0"},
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
    auto added = runProgram(cli(), {"cars", "add", "--name", "Logger"}, home.root());
    ASSERT_EQ(added.status, 0) << added.err;
    carID = added.out.substr(0, added.out.find('\n'));
  }
  void TearDown() override { ScanToolResponseCacheManager::defaultCacheManager().resetForTesting(); }

  // Replies in the car's upload files plus those left in its archive.
  std::size_t repliesKept() {
    std::size_t kept = repliesInUploadFiles(carID);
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
  ChildProcess recorder(cli(), {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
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

  auto cars = runProgram(cli(), {"cars", "--json"}, home.root());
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
  auto result = runProgram(cli(),
                           {"record", "--car", carID, "--host", "127.0.0.1", "--port", port, "--seconds", "6"},
                           home.root());
  EXPECT_EQ(result.status, 0) << result.err.substr(0, 4000);
  std::smatch found;
  ASSERT_TRUE(std::regex_search(result.out, found, std::regex("recorded ([0-9]+) replies"))) << result.out;
  EXPECT_EQ(repliesKept(), std::stoul(found[1]));
}

TEST_F(RecordTest, RefusesAnUnknownOrMalformedCar) {
  EXPECT_EQ(runProgram(cli(),
                       {"record", "--car", "../../x", "--host", "127.0.0.1", "--port", port}, home.root())
                .status,
            2);
  EXPECT_EQ(runProgram(cli(),
                       {"record", "--car", "0F8FAD5B-D9CB-469F-A165-70867728950E", "--host", "127.0.0.1", "--port",
                        port},
                       home.root())
                .status,
            1);
}

// The car list as another program changes it while a recorder runs: the recorder's
// own write at its end takes those changes in instead of writing its old list over them.
TEST_F(RecordTest, CarsAddedAndRemovedWhileARecorderRunsStaySo) {
  auto other = runProgram(cli(), {"cars", "add", "--name", "Gone soon"}, home.root());
  ASSERT_EQ(other.status, 0) << other.err;
  const std::string goneID = other.out.substr(0, 36);
  ChildProcess recorder(cli(), {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
                        home.root());
  ASSERT_TRUE(pumpUntil([&] { return recorder.standardOutput().find("adapter ready") != std::string::npos; },
                        std::chrono::seconds(30)))
      << recorder.standardError().substr(0, 4000);

  auto added = runProgram(cli(), {"cars", "add", "--name", "Added meanwhile"}, home.root());
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string addedID = added.out.substr(0, 36);
  ASSERT_EQ(runProgram(cli(), {"cars", "remove", goneID, "--yes"}, home.root()).status, 0);
  recorder.signal(SIGTERM);
  ASSERT_TRUE(recorder.wait(std::chrono::seconds(20)));

  auto listed = nlohmann::json::parse(runProgram(cli(), {"cars", "--json"}, home.root()).out);
  std::vector<std::string> ids;
  for (const auto& car : listed) ids.push_back(car["car_id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{carID, addedID}));
  EXPECT_FALSE(std::filesystem::exists(home.documents() / goneID));
}

TEST_F(RecordTest, ACarBeingRecordedIsNotRemoved) {
  ChildProcess recorder(cli(), {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
                        home.root());
  ASSERT_TRUE(pumpUntil([&] { return !carfolder::uploadFilesForCarID(carID).empty(); }, std::chrono::seconds(60)))
      << recorder.standardError().substr(0, 4000);
  auto removed = runProgram(cli(), {"cars", "remove", carID, "--yes"}, home.root());
  EXPECT_EQ(removed.status, 1);
  EXPECT_NE(removed.err.find("Logger is being recorded by another program"), std::string::npos) << removed.err;
  recorder.signal(SIGTERM);
  ASSERT_TRUE(recorder.wait(std::chrono::seconds(20)));

  auto listed = nlohmann::json::parse(runProgram(cli(), {"cars", "--json"}, home.root()).out);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["car_id"], carID);
  std::smatch found;
  const std::string out = recorder.standardOutput();
  ASSERT_TRUE(std::regex_search(out, found, std::regex("recorded ([0-9]+) replies"))) << out;
  EXPECT_EQ(repliesKept(), std::stoul(found[1]));
  // Once the recording has ended, the car can go.
  EXPECT_EQ(runProgram(cli(), {"cars", "remove", carID, "--yes"}, home.root()).status, 0);
}

TEST(RecordCommand, ADroppedConnectionIsAFailureThatKeepsWhatCameBefore) {
  TemporaryHome home;
  Elm327Simulator simulator({"--drop-after", "80"});
  auto added = runProgram(cli(), {"cars", "add", "--name", "Logger"}, home.root());
  ASSERT_EQ(added.status, 0) << added.err;
  std::string carID = added.out.substr(0, 36);
  auto result = runProgram(cli(),
                           {"record", "--car", carID, "--host", "127.0.0.1", "--port", std::to_string(simulator.port()),
                            "--seconds", "60", "--fast"},
                           home.root());
  EXPECT_EQ(result.status, 1);
  std::smatch said;
  ASSERT_TRUE(std::regex_search(result.err, said,
                                std::regex("drivanta-cli: the adapter closed the connection after [0-9]+ s \\(([0-9]+) replies kept\\)\n")))
      << result.err;
  EXPECT_GT(std::stoul(said[1]), 0u);
  EXPECT_NE(result.out.find("recorded " + said[1].str() + " replies"), std::string::npos) << result.out;
}


using Clock = std::chrono::steady_clock;

// Service 01 requests the simulator received, without the supported-PID bitmaps of the
// initialisation (01 00, 01 20, 01 40): one reply each from the single engine unit.
std::size_t polledRequests(const std::filesystem::path& trace) {
  static const std::regex polled("^01 [0-9a-f]{2}$");
  static const std::regex bitmap("^01 [0246][0]$");
  std::size_t count = 0;
  std::istringstream lines(readTextFile(trace).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, polled) && !std::regex_match(line, bitmap)) ++count;
  }
  return count;
}

TEST(RecordKill, AtMostTheLastSecondOfRepliesIsLost) {
  TemporaryHome home;  // every child inherits it
  auto added = runProgram(cli(), {"cars", "add", "--name", "Logger"}, home.root());
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string carID = added.out.substr(0, added.out.find('\n'));

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Kills land before the first flush of a hundred, around it and after it (about 30 replies a second).
  std::uniform_int_distribution<int> killAfterMs(50, 4500);
  SCOPED_TRACE("seed " + std::to_string(seed));

  std::size_t answeredInAll = 0, keptInAll = 0;
  for (int trial = 1; trial <= 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const auto trace = home.root() / ("trace-" + std::to_string(trial) + ".txt");
    std::filesystem::create_directories(home.root() / std::to_string(trial));
    Elm327Simulator simulator({"--latency-ms", "20", "--trace", trace.string()});
    const std::string port = std::to_string(simulator.port());

    const std::size_t keptBefore = repliesInUploadFiles(carID);
    ChildProcess recorder(cli(), {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
                          home.root() / std::to_string(trial));
    ASSERT_TRUE(pumpUntil([&] { return recorder.standardOutput().find("adapter ready") != std::string::npos; },
                          std::chrono::seconds(30)))
        << recorder.standardError().substr(0, 4000);

    // The trace as the kill approaches: what was answered up to one second before it.
    std::vector<std::pair<Clock::time_point, std::size_t>> samples;
    const auto killAt = Clock::now() + std::chrono::milliseconds(killAfterMs(random));
    while (Clock::now() < killAt) {
      samples.emplace_back(Clock::now(), polledRequests(trace));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    recorder.signal(SIGKILL);
    const auto killed = Clock::now();
    ASSERT_TRUE(recorder.wait(std::chrono::seconds(10)));
    std::size_t answeredASecondBefore = 0;
    for (const auto& [when, count] : samples) {
      if (killed - when >= std::chrono::seconds(1)) answeredASecondBefore = count;
    }

    // The next program to open the stored cars.
    ASSERT_EQ(runProgram(cli(), {"cars", "--json"}, home.root()).status, 0);
    const std::size_t answered = polledRequests(trace);
    const std::size_t kept = repliesInUploadFiles(carID) - keptBefore;
    EXPECT_LE(kept, answered) << "replies came back twice";
    EXPECT_GE(kept, answeredASecondBefore) << "answered " << answered << ", kept " << kept;
    answeredInAll += answered;
    keptInAll += kept;
  }
  std::printf("answered %zu replies in 10 runs, %zu on disk after the kills\n", answeredInAll, keptInAll);
}

// Two programs recording the same car at once, both killed: each had a journal of its
// own, so the next program finds the replies of both.
TEST(RecordKill, TwoRecordersOfOneCarAreAsSafeAsOne) {
  TemporaryHome home;
  auto added = runProgram(cli(), {"cars", "add", "--name", "Logger"}, home.root());
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string carID = added.out.substr(0, added.out.find('\n'));

  std::vector<std::unique_ptr<Elm327Simulator>> simulators;
  std::vector<std::unique_ptr<ChildProcess>> recorders;
  std::vector<std::filesystem::path> traces;
  for (int i = 0; i < 2; ++i) {
    traces.push_back(home.root() / ("trace-" + std::to_string(i) + ".txt"));
    simulators.push_back(std::make_unique<Elm327Simulator>(
        std::vector<std::string>{"--latency-ms", "20", "--trace", traces.back().string()}));
    recorders.push_back(std::make_unique<ChildProcess>(
        cli(), std::vector<std::string>{"record", "--car", carID, "--host", "127.0.0.1", "--port",
                                      std::to_string(simulators.back()->port())},
        home.root()));
  }
  for (auto& recorder : recorders) {
    ASSERT_TRUE(pumpUntil([&] { return recorder->standardOutput().find("adapter ready") != std::string::npos; },
                          std::chrono::seconds(30)))
        << recorder->standardError().substr(0, 4000);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::size_t answeredASecondBefore = polledRequests(traces[0]) + polledRequests(traces[1]);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (auto& recorder : recorders) recorder->signal(SIGKILL);
  for (auto& recorder : recorders) ASSERT_TRUE(recorder->wait(std::chrono::seconds(10)));

  ASSERT_EQ(runProgram(cli(), {"cars", "--json"}, home.root()).status, 0);
  const std::size_t kept = repliesInUploadFiles(carID);
  EXPECT_GE(kept, answeredASecondBefore);
  EXPECT_LE(kept, polledRequests(traces[0]) + polledRequests(traces[1])) << "replies came back twice";
}

}  // namespace
