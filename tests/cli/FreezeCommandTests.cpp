// drivanta-cli freeze against the adapter simulator: the frame of a stored code, read as live data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliDiagnosticRun.h"

namespace {

std::vector<std::string> pidsIn(const nlohmann::json& frame) {
  std::vector<std::string> pids;
  for (const auto& value : frame["values"]) pids.push_back(value["pid"]);
  return pids;
}

}  // namespace

TEST(FreezeCommand, TheFrameOfEachUnitsCode) {
  CliDiagnosticRun run("can11-two-ecus");
  auto engine = run("freeze", {"--json"});
  ASSERT_EQ(engine.status, 0) << engine.err;
  auto frame = nlohmann::json::parse(engine.out);
  EXPECT_EQ(frame["code"], "P0301");
  EXPECT_EQ(pidsIn(frame), (std::vector<std::string>{"03", "04", "05", "06", "07", "0B", "0C", "0D", "0E", "0F", "10", "11"}));
  EXPECT_EQ(frame["values"][6]["measurements"][0]["name"], "Engine RPM");
  EXPECT_TRUE(frame["values"][6]["measurements"][0]["value"].is_number());

  // The gearbox's frame holds the PIDs it supports, in imperial units when asked.
  auto gearbox = run("freeze", {"--code", "p0700", "--imperial"});
  ASSERT_EQ(gearbox.status, 0) << gearbox.err;
  EXPECT_EQ(gearbox.out.rfind("Freeze frame of P0700:\n  Calculated Engine Load Value: ", 0), 0u) << gearbox.out;
  EXPECT_NE(gearbox.out.find("\n  Vehicle Speed: "), std::string::npos);
  EXPECT_NE(gearbox.out.find(" MPH\n"), std::string::npos) << gearbox.out;
  EXPECT_EQ(gearbox.out.find("Fuel System Status"), std::string::npos) << "not in the gearbox's frame";
}

// The GoLink driver sends the live data's engine speed every other turn only; the frame's is
// asked once and must go out.
TEST(FreezeCommand, TheFramesEngineSpeedThroughTheGoLinkAccessory) {
  TemporaryHome home;
  auto result = runProgram(cli(), {"freeze", "--device", "golink", "--fast", "--json"}, home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  auto frame = nlohmann::json::parse(result.out);
  EXPECT_EQ(frame["code"], "P0133");
  bool engineSpeed = false;
  for (const auto& value : frame["values"]) engineSpeed = engineSpeed || value["pid"] == "0C";
  EXPECT_TRUE(engineSpeed) << result.out;
}

TEST(FreezeCommand, NoFrameAfterAClearAndNoneForAnotherCode) {
  CliDiagnosticRun run("iso9141-kline");
  auto other = run("freeze", {"--code", "P0420"});
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("drivanta-cli: the car has no freeze frame for P0420 (it has one for P0133)"), std::string::npos)
      << other.err;
  ASSERT_EQ(run("dtc", {"--clear", "--yes"}).status, 0);
  auto cleared = run("freeze");
  EXPECT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_EQ(cleared.out, "No freeze frame stored.\n");

  auto usage = run("freeze", {"--code", "X0301"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("--code X0301 is not a trouble code like P0301"), std::string::npos) << usage.err;
}
