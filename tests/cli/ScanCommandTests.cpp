// drivanta-cli scan as a user runs it, against the adapter simulator.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

TEST(ScanCommand, JsonEventsFromConnectToCancel) {
  TemporaryHome home;
  Elm327Simulator simulator;
  auto result = runProgram(cli(),
                           {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()), "--pids", "0C,05",
                            "--seconds", "6", "--json"},
                           home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  auto lines = jsonLines(result.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), nlohmann::json({{"event", "connected"}}));
  EXPECT_EQ(lines[1]["event"], "initialized");
  EXPECT_EQ(lines[1]["protocol"], 128);
  EXPECT_EQ(lines[1]["protocolName"], "CAN 11-Bit 500Kbps");
  EXPECT_EQ(lines[1]["supported"][0], "01");
  EXPECT_EQ(lines.back(), nlohmann::json({{"event", "cancelled"}}));
  int rpm = 0, coolant = 0, voltages = 0;
  for (const auto& line : lines) {
    if (line["event"] == "voltage") ++voltages;
    if (line["event"] != "reply") continue;
    EXPECT_EQ(line["service"], 1);
    std::string raw = line["raw"];
    EXPECT_EQ(raw.substr(0, 4), "41" + line["pid"].get<std::string>());
    EXPECT_EQ(raw.substr(4), line["data"].get<std::string>());
    if (line["pid"] == "0C") {
      ++rpm;
      EXPECT_EQ(line["measurements"][0]["name"], "Engine RPM");
    }
    if (line["pid"] == "05") {
      ++coolant;
      EXPECT_EQ(line["measurements"][0]["unit"], "˚C");
    }
  }
  EXPECT_GT(rpm, 0);
  EXPECT_GT(coolant, 0);
  EXPECT_GT(voltages, 0);
}

TEST(ScanCommand, CtrlCEndsTheScanCleanly) {
  TemporaryHome home;
  Elm327Simulator simulator;
  ChildProcess scan(cli(), {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()), "--json"},
                    home.root());
  ASSERT_TRUE(pumpUntil([&] { return scan.standardOutput().find("\"reply\"") != std::string::npos; }, 20s));
  scan.signal(SIGINT);
  ASSERT_EQ(scan.wait(5s), 0);
  auto lines = jsonLines(scan.standardOutput());
  EXPECT_EQ(lines.back(), nlohmann::json({{"event", "cancelled"}}));
}

TEST(ScanCommand, NoAdapterOrBadArgumentsFailClearly) {
  TemporaryHome home;
  int closedPort;
  {
    Elm327Simulator gone;
    closedPort = gone.port();
  }
  auto closed = runProgram(cli(), {"scan", "--host", "127.0.0.1", "--port", std::to_string(closedPort), "--json"},
                           home.root());
  EXPECT_EQ(closed.status, 1);  // the work failed: no adapter there
  auto lines = jsonLines(closed.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2]["event"], "failed");
  EXPECT_EQ(lines.back()["event"], "cancelled");

  const std::vector<std::vector<std::string>> bad = {
      {"scan"},
      {"scan", "--host", "127.0.0.1"},
      {"scan", "--host", "127.0.0.1", "--port", "70000"},
      {"scan", "--host", "127.0.0.1", "--port", "35000", "--pids", "0C,ZZ"},
      {"scan", "--host", "127.0.0.1", "--port", "35000", "--pids", "50"},
      {"scan", "--host", "127.0.0.1", "--port", "35000", "--seconds", "soon"},
      {"scan", "--host", "127.0.0.1", "--port", "35000", "--colour"},
      {"scan", "--host", "no-such-host.invalid", "--port", "35000", "--device", "bluetooth"},
  };
  for (const auto& args : bad) {
    auto result = runProgram(cli(), args, home.root());
    EXPECT_EQ(result.status, 2) << args.back();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

// A failure no command expects (here the simulated GoLink's car profile is missing)
// ends the program with a message and status 1, not an abort.
TEST(ScanCommand, AnUnexpectedFailureIsAMessageAndStatusOne) {
  TemporaryHome home;
  const auto program = cli();
  const std::string tools = std::getenv("DRIVANTA_TOOLS_DIR") ? std::getenv("DRIVANTA_TOOLS_DIR") : "";
  ::setenv("DRIVANTA_TOOLS_DIR", home.root().c_str(), 1);  // no profiles there
  auto result = runProgram(program, {"scan", "--device", "golink", "--seconds", "1"}, home.root());
  if (tools.empty()) ::unsetenv("DRIVANTA_TOOLS_DIR");
  else ::setenv("DRIVANTA_TOOLS_DIR", tools.c_str(), 1);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err.rfind("drivanta-cli: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("can11-500k"), std::string::npos) << result.err;
}

TEST(ScanCommand, TheOtherAdapterFamiliesScanToo) {
  TemporaryHome home;
  SimulatorProcess kestrix(toolsFolder() / "kestrix-sim" / "kestrix-sim", {});
  std::string port = std::to_string(kestrix.port());
  const std::vector<std::vector<std::string>> runs = {
      {"scan", "--device", "golink", "--pids", "0C", "--seconds", "8", "--json"},
      {"scan", "--device", "kestrix", "--host", "127.0.0.1", "--port", port, "--pids", "0C", "--seconds", "8", "--json"},
  };
  for (const auto& args : runs) {
    auto result = runProgram(cli(), args, home.root());
    ASSERT_EQ(result.status, 0) << args[2] << ": " << result.err;
    auto lines = jsonLines(result.out);
    ASSERT_GE(lines.size(), 3u) << args[2];
    EXPECT_EQ(lines[1]["event"], "initialized") << args[2];
    bool sawRpm = std::any_of(lines.begin(), lines.end(), [](const auto& line) {
      return line["event"] == "reply" && line["measurements"][0]["name"] == "Engine RPM";
    });
    EXPECT_TRUE(sawRpm) << args[2];
    EXPECT_EQ(lines.back()["event"], "cancelled");
  }
}

TEST(ScanCommand, FastPollingRefreshesManyTimesFasterWithEveryReplyInOrder) {
  TemporaryHome home;
  auto repliesIn = [&](bool fast) {
    Elm327Simulator simulator({"--ecu-ms", "5", "--adapter-wait-ms", "50"});
    std::vector<std::string> arguments = {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()),
                                          "--pids", "0C,0D", "--seconds", "8", "--json"};
    if (fast) arguments.push_back("--fast");
    auto result = runProgram(cli(), arguments, home.root());
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> order;
    for (const auto& line : jsonLines(result.out)) {
      if (line["event"] == "reply") order.push_back(line["pid"]);
    }
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << "a reply lost or doubled";
    return order.size();
  };
  std::size_t paced = repliesIn(false);
  std::size_t fast = repliesIn(true);
  EXPECT_GT(fast, 3 * paced) << paced << " replies paced, " << fast << " fast";
}

TEST(ScanCommand, NoCarBehindTheAdapterIsSaidPlainly) {
  TemporaryHome home;
  Elm327Simulator simulator({"--no-car"});
  auto result = runProgram(cli(), {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port())},
                           home.root());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("no car answered (UNABLE TO CONNECT): is the ignition on?"), std::string::npos)
      << result.err;
}
