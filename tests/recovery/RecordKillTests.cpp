// drivanta-cli record killed with SIGKILL at random moments of a scan against the
// ELM327 simulator: every reply the adapter answered is on disk once the next program
// has opened the stored cars, except at most those of the last second.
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
#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace {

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

std::size_t repliesInUploadFiles(const std::string& carID) {
  std::size_t count = 0;
  for (const auto& file : carfolder::uploadFilesForCarID(carID)) {
    auto json = nlohmann::json::parse(readTextFile(file).value_or(""), nullptr, false);
    EXPECT_TRUE(json.is_array()) << file;
    count += json.is_array() ? json.size() : 0;
  }
  return count;
}

TEST(RecordKill, AtMostTheLastSecondOfRepliesIsLost) {
  TemporaryHome home;  // every child inherits it
  const std::filesystem::path cli = DRIVANTA_CLI_PROGRAM;
  auto added = runProgram(cli, {"cars", "add", "--name", "Logger"}, home.root());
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
    ChildProcess recorder(cli, {"record", "--car", carID, "--host", "127.0.0.1", "--port", port},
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
    ASSERT_EQ(runProgram(cli, {"cars", "--json"}, home.root()).status, 0);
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
  const std::filesystem::path cli = DRIVANTA_CLI_PROGRAM;
  auto added = runProgram(cli, {"cars", "add", "--name", "Logger"}, home.root());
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
        cli, std::vector<std::string>{"record", "--car", carID, "--host", "127.0.0.1", "--port",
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

  ASSERT_EQ(runProgram(cli, {"cars", "--json"}, home.root()).status, 0);
  const std::size_t kept = repliesInUploadFiles(carID);
  EXPECT_GE(kept, answeredASecondBefore);
  EXPECT_LE(kept, polledRequests(traces[0]) + polledRequests(traces[1])) << "replies came back twice";
}

}  // namespace
