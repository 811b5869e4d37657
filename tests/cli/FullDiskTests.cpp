// drivanta-cli on a disk that is full: a small tmpfs of its own, mounted in a private
// mount namespace (unshare), so that the real writes meet "No space left on device".
// The test reaches the namespace's files through /proc/PID/root of the program.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace fulldisktests {
namespace {

class FullDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    if (runProgram("/usr/bin/unshare", {"-rm", "true"}, home.root()).status != 0) {
      GTEST_SKIP() << "no private mount namespace here (unshare -rm)";
    }
    auto added = runProgram(cli(), {"cars", "add", "--name", "Logger"}, home.root());
    ASSERT_EQ(added.status, 0) << added.err;
    carID = added.out.substr(0, 36);
    std::filesystem::create_directories(disk);
  }

  // drivanta-cli ARGS with its data and config folders on a 512 kB tmpfs that holds a copy
  // of this home's and is then filled up.
  std::unique_ptr<ChildProcess> onFullDisk(const std::vector<std::string>& args) {
    const std::string script =
        "mount -t tmpfs -o size=512k tmpfs \"$0\" && cp -a \"$1\"/data \"$1\"/config \"$0\"/ && "
        "{ cat /dev/zero > \"$0/filler\" 2>/dev/null; true; } && shift && exec \"$@\"";
    std::vector<std::string> command{"XDG_DATA_HOME=" + (disk / "data").string(),
                                     "XDG_CONFIG_HOME=" + (disk / "config").string(),
                                     "/usr/bin/unshare", "-rm", "sh", "-c", script, disk.string(),
                                     home.root().string(), cli().string()};
    command.insert(command.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>("/usr/bin/env", command, home.root());
  }
  // A path on the program's tmpfs, as the program sees it.
  std::filesystem::path seenBy(const ChildProcess& program, const std::filesystem::path& below) const {
    return std::filesystem::path("/proc/" + std::to_string(program.pid()) + "/root") /
           disk.relative_path() / below;
  }
  bool hasUploadFile(const ChildProcess& program) const {
    std::error_code error;
    for (std::filesystem::directory_iterator it(seenBy(program, "data/Drivanta/" + carID), error), end;
         !error && it != end; it.increment(error)) {
      if (it->path().extension() == ".json") return true;
    }
    return false;
  }

  TemporaryHome home;
  const std::filesystem::path disk = home.root() / "disk";
  std::string carID;
};

TEST_F(FullDiskTest, ARecorderSaysSoAtOnceWritesWhenSpaceReturnsAndEndsWithAFailure) {
  Elm327Simulator simulator({"--latency-ms", "5"});
  auto recorder = onFullDisk({"record", "--car", carID, "--host", "127.0.0.1", "--port",
                              std::to_string(simulator.port())});
  ASSERT_TRUE(pumpUntil([&] { return recorder->standardError().find("No space left") != std::string::npos; },
                        std::chrono::seconds(30)))
      << recorder->standardOutput() << recorder->standardError();
  EXPECT_NE(recorder->standardError().find("the replies wait in memory"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past a hundred replies, and failed flushes
  EXPECT_EQ(occurrences(recorder->standardError(), "drivanta-cli: "), 1u) << "once, not once a reply";
  EXPECT_FALSE(hasUploadFile(*recorder));

  std::filesystem::remove(seenBy(*recorder, "filler"));  // space returns
  EXPECT_TRUE(pumpUntil([&] { return hasUploadFile(*recorder); }, std::chrono::seconds(20)))
      << recorder->standardError();
  recorder->signal(SIGTERM);
  auto status = recorder->wait(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_EQ(*status, 128 + SIGTERM) << "ended by the signal, as every command is";
  EXPECT_NE(recorder->standardError().find("not everything recorded could be written"), std::string::npos)
      << recorder->standardError();
}

TEST_F(FullDiskTest, ARecorderOnADiskThatStaysFullStopsAtOnceWhenTold) {
  Elm327Simulator simulator({"--latency-ms", "5"});
  auto recorder = onFullDisk({"record", "--car", carID, "--host", "127.0.0.1", "--port",
                              std::to_string(simulator.port()), "--seconds", "240"});
  ASSERT_TRUE(pumpUntil([&] { return recorder->standardError().find("No space left") != std::string::npos; },
                        std::chrono::seconds(30)))
      << recorder->standardError();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  recorder->signal(SIGTERM);
  auto status = recorder->wait(std::chrono::seconds(5));
  ASSERT_TRUE(status) << "still running 5 s after SIGTERM";
  EXPECT_EQ(*status, 128 + SIGTERM) << recorder->standardOutput();
  EXPECT_NE(recorder->standardError().find("not everything recorded could be written"), std::string::npos)
      << recorder->standardError();
}

TEST_F(FullDiskTest, ASettingThatCannotBeSavedIsAFailure) {
  auto set = onFullDisk({"config", "set", "scanner.address", "127.0.0.2"});
  auto status = set->wait(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 1) << set->standardError();
  EXPECT_NE(set->standardError().find("scanner.address was not saved"), std::string::npos) << set->standardError();
}

}  // namespace
}  // namespace fulldisktests
