// drivanta-cli scan as a user runs it, against the adapter simulator.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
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

// A car that reports parameters up to C4: pids --supported lists them from the bitmaps 00 to C0,
// and a scan reads and decodes them.
TEST(ScanCommand, ReadsTheParametersUpToC4) {
  TemporaryHome home;
  Elm327Simulator simulator({"--profile", Elm327Simulator::profile("can11-diesel-c4").string()});
  const std::string port = std::to_string(simulator.port());
  auto listed = runProgram(cli(), {"pids", "--supported", "--host", "127.0.0.1", "--port", port, "--json"}, home.root());
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::map<std::string, std::string> names;  // the first measurement's name of each PID
  for (const auto& row : nlohmann::json::parse(listed.out)) names.emplace(row["pid"], row["name"]);
  EXPECT_EQ(names["5C"], "Engine Oil Temperature");
  EXPECT_EQ(names["5E"], "Engine Fuel Rate");
  EXPECT_EQ(names["7A"], "Particulate Filter Pressure Drop: Bank 1");
  EXPECT_EQ(names["A6"], "Odometer");
  EXPECT_EQ(names["C4"], "Engine Idle and Stop Requests");
  EXPECT_EQ(names.count("60"), 0u) << "bitmaps are no parameters";

  auto result = runProgram(cli(),
                           {"scan", "--host", "127.0.0.1", "--port", port, "--pids", "5C,78,A6,C4", "--seconds", "6", "--fast",
                            "--json", "--imperial"},
                           home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  std::map<std::string, nlohmann::json> last;  // the last reply of each PID
  for (const auto& line : jsonLines(result.out)) {
    if (line["event"] == "initialized") {
      EXPECT_EQ(line["supported"].back(), "C4");
    }
    if (line["event"] == "reply") last[line["pid"]] = line;
  }
  ASSERT_EQ(last.size(), 4u) << result.out;
  EXPECT_EQ(last["5C"]["measurements"][0]["unit"], "F");
  EXPECT_GT(last["5C"]["measurements"][0]["value"].get<double>(), 32.0);
  ASSERT_EQ(last["78"]["measurements"].size(), 2u);
  EXPECT_EQ(last["78"]["measurements"][1]["name"], "Exhaust Gas Temperature: Bank 1, Sensor 2");
  EXPECT_EQ(last["A6"]["measurements"][0]["unit"], "miles");
  EXPECT_NEAR(last["A6"]["measurements"][0]["value"].get<double>(), 84213.4 * 0.6213, 5.0);
  EXPECT_TRUE(last["C4"]["measurements"][0]["value"].is_null()) << "named, no number";
}

TEST(ScanCommand, CtrlCEndsTheScanCleanly) {
  TemporaryHome home;
  Elm327Simulator simulator;
  ChildProcess scan(cli(), {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()), "--json"},
                    home.root());
  ASSERT_TRUE(pumpUntil([&] { return scan.standardOutput().find("\"reply\"") != std::string::npos; }, 20s));
  scan.signal(SIGINT);
  ASSERT_EQ(scan.wait(5s), 130);  // ended by Ctrl-C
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
      {"scan", "--host", "127.0.0.1", "--port", "35000", "--pids", "C5"},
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

// Their drivers cannot ask for a maker's own parameters: they say so and scan the rest.
TEST(ScanCommand, TheOtherAdapterFamiliesScanToo) {
  TemporaryHome home;
  writeCustomParameters(home, kMakerProfileParameters);
  SimulatorProcess kestrix(toolsFolder() / "kestrix-sim" / "kestrix-sim", {});
  std::string port = std::to_string(kestrix.port());
  const std::vector<std::vector<std::string>> runs = {
      {"scan", "--device", "golink", "--pids", "0C", "--seconds", "8", "--json"},
      {"scan", "--device", "kestrix", "--host", "127.0.0.1", "--port", port, "--pids", "0C", "--seconds", "8", "--json"},
  };
  for (const auto& args : runs) {
    auto result = runProgram(cli(), args, home.root());
    ASSERT_EQ(result.status, 0) << args[2] << ": " << result.err;
    EXPECT_NE(result.err.find("the custom parameters are not asked for: the "), std::string::npos) << result.err;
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

// Without a terminal (a pipe, a file) the scan prints a line for each value that changed,
// never the whole table again.
TEST(ScanCommand, WithoutATerminalEachChangedValueIsOneLine) {
  TemporaryHome home;
  Elm327Simulator simulator;
  auto result = runProgram(cli(), {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()), "--seconds", "9"},
                           home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::map<std::string, std::string> last;  // "0C  Engine RPM" -> its last value
  int rpm = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    ASSERT_TRUE(std::regex_match(line, found, std::regex("[0-9]{2}:[0-9]{2}  ((?:[0-9A-F]{2}  )?[^:]+): (.+)"))) << line;
    EXPECT_NE(last[found[1]], found[2].str()) << "told twice: " << line;
    last[found[1]] = found[2];
    rpm += std::regex_match(line, std::regex(".*  0C  Engine RPM: [0-9]+ RPM")) ? 1 : 0;
  }
  EXPECT_GT(rpm, 1);
  EXPECT_EQ(last["protocol"], "CAN 11-Bit 500Kbps");
  EXPECT_EQ(last["13  Oxygen Sensors Present"], "O2S11, O2S12");
}

// What the car or the adapter says instead of data is an error event naming the request;
// "still working" (7F 01 78) is no reply at all: the answer that follows is.
TEST(ScanCommand, RefusalsAndQuestionMarksAreErrorsOfTheirRequest) {
  TemporaryHome home;
  for (const bool ownPrompt : {false, true}) {
    std::vector<std::string> quirks = {"--pending-on", "0C", "--error-on", "0D", "--answer", "0105=7F 01 12"};
    if (ownPrompt) quirks.push_back("--pending-prompt");
    Elm327Simulator simulator(quirks);
    auto result = runProgram(cli(),
                             {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()), "--pids",
                              "0C,0D,05", "--seconds", "8", "--json"},
                             home.root());
    ASSERT_EQ(result.status, 0) << result.err;
    int rpm = 0, questionMarks = 0, refusals = 0;
    for (const auto& line : jsonLines(result.out)) {
      std::string event = line.value("event", ""), pid = line.value("pid", "");
      if (event == "reply") {
        EXPECT_EQ(line.value("service", 0), 1) << line.dump();
        EXPECT_EQ(pid, "0C") << line.dump();
        ++rpm;
      } else if (event == "error" && pid == "0D") {
        EXPECT_EQ(line.value("service", 0), 1);
        EXPECT_EQ(line.value("reply", ""), "?");
        ++questionMarks;
      } else if (event == "error" && pid == "05") {
        EXPECT_EQ(line.value("service", 0), 1);
        EXPECT_EQ(line.value("code", 0), 0x12);
        EXPECT_EQ(line.value("reason", ""), "sub-function not supported");
        ++refusals;
      } else {
        EXPECT_NE(event, "noData") << line.dump();
        EXPECT_NE(event, "error") << line.dump();
      }
    }
    EXPECT_GT(rpm, 0) << ownPrompt;
    EXPECT_GT(questionMarks, 0) << ownPrompt;
    EXPECT_GT(refusals, 0) << ownPrompt;
  }
}

// The start-up takes as long as the adapter's protocol search, within a limit, and a
// start-up that does not finish says where it stopped.
TEST(ScanCommand, TheStartUpWaitFollowsTheAdapter) {
  TemporaryHome home;
  Elm327Simulator slowSearch({"--search-ms", "10000"});
  Elm327Simulator slowSearchToo({"--search-ms", "10000"});
  Elm327Simulator noProtocol({"--dpn-zero"});
  auto scan = [&](const SimulatorProcess& simulator, const std::string& seconds) {
    return std::make_unique<ChildProcess>(
        cli(), std::vector<std::string>{"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()), "--pids", "0C",
                                        "--seconds", seconds, "--json"},
        home.root() / ("run-" + std::to_string(simulator.port())));
  };
  for (const auto* simulator : {&slowSearch, &slowSearchToo, &noProtocol}) {
    std::filesystem::create_directories(home.root() / ("run-" + std::to_string(simulator->port())));
  }
  auto patient = scan(slowSearch, "18");
  auto hasty = scan(slowSearchToo, "5");
  auto stuck = scan(noProtocol, "60");

  ASSERT_EQ(patient->wait(60s), 0) << patient->standardError();
  auto lines = jsonLines(patient->standardOutput());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) { return line["event"] == "reply"; }));

  ASSERT_EQ(hasty->wait(60s), 1);
  EXPECT_NE(hasty->standardOutput().find("the 5 s given with --seconds ran out before the adapter had finished "
                                         "initialising (at the protocol search)"),
            std::string::npos)
      << hasty->standardOutput();

  ASSERT_EQ(stuck->wait(60s), 1);
  EXPECT_NE(stuck->standardOutput().find("the adapter did not finish initialising (at the protocol number, after "),
            std::string::npos)
      << stuck->standardOutput();
}

// The maker's own parameters of custom-parameters.json come after the standard ones, named
// by the parameter in both outputs; one the car does not have says so and the scan goes on.
// Fast pacing, so that a pass of every supported PID fits the time on a busy machine.
TEST(ScanCommand, CustomParametersAreReadAndNamedByTheParameter) {
  TemporaryHome home;
  writeCustomParameters(home, kMakerProfileParameters);
  Elm327Simulator simulator({"--profile", Elm327Simulator::profile("can11-maker-parameters").string()});
  std::vector<std::string> scan = {"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()), "--seconds", "5", "--fast"};
  auto json = runCli(home, [&] { auto args = scan; args.push_back("--json"); return args; }());
  ASSERT_EQ(json.status, 0) << json.err;
  std::map<std::string, nlohmann::json> replies;
  std::map<std::string, int> noData;
  bool standard = false;
  for (const auto& line : jsonLines(json.out)) {
    if (line["event"] == "reply" && line.contains("custom")) replies[line["custom"]] = line;
    if (line["event"] == "reply" && line["service"] == 1) standard = true;
    if (line["event"] == "noData" && line.contains("custom")) ++noData[line["custom"]];
  }
  EXPECT_TRUE(standard);
  ASSERT_EQ(replies.count("TFT"), 1u) << json.out.substr(0, 2000);
  EXPECT_EQ(replies["TFT"]["service"], 0x22);
  EXPECT_EQ(replies["TFT"]["pid"], "1940");
  EXPECT_EQ(replies["TFT"]["raw"], "6219407B");
  EXPECT_EQ(replies["TFT"]["measurements"][0]["name"], "Transmission Fluid Temperature");
  EXPECT_EQ(replies["TFT"]["measurements"][0]["value"], 83.0);
  EXPECT_EQ(replies["TFT"]["measurements"][0]["unit"], "°C");
  ASSERT_EQ(replies.count("OIL"), 1u);
  EXPECT_EQ(replies["OIL"]["measurements"][0]["value"], 60.0);
  EXPECT_EQ(replies.count("GBX"), 0u);
  EXPECT_GE(noData["GBX"], 1);

  auto text = runCli(home, scan);  // not a terminal: a line per changed value
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("TFT  Transmission Fluid Temperature: 83 °C"), std::string::npos) << text.out.substr(0, 3000);
  EXPECT_NE(text.out.find("OIL  Oil Life: 60 %"), std::string::npos);
  EXPECT_NE(text.out.find("GBX  Gearbox Code: no data"), std::string::npos);
}
