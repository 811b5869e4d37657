// drivanta-cli dtc and explain against the adapter simulator and the generated database.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TerminalProgram.h"
#include "tests/support/TestSupport.h"

namespace {

// The codes of dtc --json's one object, {"kind":"stored","codes":[{"code":...,"entries":[...]}]}.
std::vector<std::string> codesIn(const std::string& output) {
  std::vector<std::string> codes;
  auto object = nlohmann::json::parse(output);
  EXPECT_TRUE(object["kind"] == "stored" || object["kind"] == "pending") << output;
  for (const auto& code : object["codes"]) {
    EXPECT_FALSE(code["entries"].empty());
    EXPECT_NE(code["entries"][0]["manufacturer"], "Unknown") << code;
    codes.push_back(code["code"]);
  }
  return codes;
}

struct DtcRun {
  explicit DtcRun(std::vector<std::string> simulatorArguments = {}) : simulator(simulatorArguments) {}
  ProgramResult dtc(std::vector<std::string> args, const std::string& input = "") {
    std::vector<std::string> all = {"dtc", "--host", "127.0.0.1", "--port", std::to_string(simulator.port())};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(cli(), all, home.root(), input);
  }
  TemporaryHome home;
  Elm327Simulator simulator;
};

}  // namespace

TEST(DtcCommand, StoredAndPendingCodesExplained) {
  struct Case {
    std::vector<std::string> simulatorArguments;
    std::vector<std::string> stored, pending;
  };
  const Case cases[] = {
      {{}, {"P0133", "P0300", "P0420"}, {"P0171"}},
      {{"--multiframe"}, {"P0133", "P0300", "P0420"}, {"P0171"}},
      {{"--profile", Elm327Simulator::profile("iso9141-kline").string()}, {"P0133", "P0300", "P0420", "P0171"}, {"P0442"}},
  };
  for (const auto& c : cases) {
    DtcRun run(c.simulatorArguments);
    auto stored = run.dtc({"--json"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(codesIn(stored.out), c.stored);
    auto pending = run.dtc({"--pending", "--json"});
    ASSERT_EQ(pending.status, 0) << pending.err;
    EXPECT_EQ(codesIn(pending.out), c.pending);
  }
  DtcRun text;
  auto plain = text.dtc({});
  EXPECT_NE(plain.out.find("3 stored trouble codes:"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("P0300\n  Generic: "), std::string::npos) << plain.out;
}

TEST(DtcCommand, ClearingNeedsAYesOnTheTerminalAndTheCarConfirms) {
  DtcRun run;
  std::vector<std::string> clear = {"dtc", "--host", "127.0.0.1", "--port", std::to_string(run.simulator.port()), "--clear"};
  // A pipe's answer is not the user's: without a terminal, clearing needs --yes.
  for (const char* piped : {"no\n", "yes\n"}) {
    auto refused = run.dtc({"--clear"}, piped);
    EXPECT_EQ(refused.status, 2) << piped;
    EXPECT_NE(refused.err.find("Clearing your check engine light is a potentially dangerous action"), std::string::npos);
    EXPECT_NE(refused.err.find("pass --yes to clear the trouble codes"), std::string::npos) << refused.err;
  }
  TerminalSession declining;
  declining.typed = "no\n";
  EXPECT_EQ(runInTerminal(cli(), clear, declining).status, 1);
  EXPECT_EQ(codesIn(run.dtc({"--json"}).out).size(), 3u) << "nothing was sent";

  TerminalSession confirming;
  confirming.typed = "yes\n";
  auto cleared = runInTerminal(cli(), clear, confirming);
  EXPECT_EQ(cleared.status, 0) << cleared.output;
  EXPECT_NE(cleared.output.find("Type yes to clear: "), std::string::npos) << cleared.output;
  EXPECT_NE(cleared.output.find("Trouble Codes cleared successfully!"), std::string::npos) << cleared.output;
  auto after = run.dtc({});
  EXPECT_EQ(after.out, "No stored trouble codes.\n");
  auto none = run.dtc({"--json"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "{\"kind\":\"stored\",\"codes\":[]}\n");

  auto again = run.dtc({"--clear", "--yes", "--json"});
  EXPECT_EQ(again.out, "{\"event\":\"cleared\",\"confirmed\":true}\n");
}

TEST(DtcCommand, BadArgumentsAndNoAdapter) {
  TemporaryHome home;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"dtc"}, {"dtc", "--host", "127.0.0.1", "--port", "1", "--pending", "--clear"}, {"dtc", "--port", "1"}}) {
    auto result = runProgram(cli(), args, home.root());
    EXPECT_EQ(result.status, 2) << result.err;
  }
  int closedPort;
  {
    Elm327Simulator gone;
    closedPort = gone.port();
  }
  auto unreachable = runProgram(cli(), {"dtc", "--host", "127.0.0.1", "--port", std::to_string(closedPort)}, home.root());
  EXPECT_EQ(unreachable.status, 1);  // the work failed: no adapter there
  EXPECT_NE(unreachable.err.find("cannot talk to the adapter"), std::string::npos);
}

// "43 02 01 33 03 00|43 02 01 33 03 00|...": one line per unit, as many as asked.
std::string unitLines(const std::string& line, int units) {
  std::string text;
  for (int i = 0; i < units; ++i) text += (i ? "|" : "") + line;
  return text;
}

TEST(DtcCommand, RefusedOrGarbledCodeRequestsAreNoEmptyList) {
  struct Case {
    std::string answer;
    std::string said;
  };
  const Case cases[] = {
      {"03=?", "the adapter did not understand the code request"},
      {"03=BUS BUSY", "the code request failed: BUS BUSY"},
      {"03=CAN ERROR", "the code request failed: CAN ERROR"},
      {"03=7F 03 22", "the car refused the request: conditions not correct (7F 03 22)"},
      {"03=41 0C 1A F8", "a reply of another service"},
      // Replies the adapter link cannot hold or that came apart on the way.
      {"03=" + unitLines("43 03 01 33 03 00 04 20", 30), "the adapter's reply to the code request was too long to read"},
      {"03=" + unitLines("43 02 01 33 03 00", 40), "the adapter's reply to the code request was too long to read"},
      {"03=>|>|>|>|>", "the adapter answered the code request with a bare prompt"},
      {"03=", "the adapter answered the code request with a bare prompt"},
      {"03=43 03 01 33 03 00 04 20|BUFFER FULL", "the adapter's reply to the code request was not read whole (BUFFER FULL)"},
      {"03=43", "could not be read: the reply holds no codes field (43)"},
      {"03=43 01 01", "could not be read: the reply was cut short: 1 code announced, 0 there (43 01 01)"},
  };
  for (const auto& c : cases) {
    DtcRun run({"--answer", c.answer});
    auto text = run.dtc({});
    EXPECT_EQ(text.status, 1) << c.answer;
    EXPECT_EQ(text.out.find("No stored trouble codes"), std::string::npos) << c.answer;
    EXPECT_NE(text.err.find(c.said), std::string::npos) << c.answer << ": " << text.err;
    if (c.answer != "03=?") continue;  // the error object is the same for every reason
    auto json = run.dtc({"--json"});
    EXPECT_EQ(json.status, 1) << c.answer;
    auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["event"], "failed");
    EXPECT_NE(object["reason"].get<std::string>().find(c.said), std::string::npos) << json.out;
  }
  for (const char* nothing : {"03=NO DATA", "03=43 00"}) {  // a car with nothing to report may say so
    DtcRun none({"--answer", nothing});
    auto empty = none.dtc({});
    EXPECT_EQ(empty.status, 0) << nothing << ": " << empty.err;
    EXPECT_EQ(empty.out, "No stored trouble codes.\n") << nothing;
  }
}

TEST(DtcCommand, AClearThatAnyUnitRefusesIsAFailureNamingTheRefusal) {
  for (const char* answer : {"04=44|7F 04 22", "04=7F 04 22"}) {
    DtcRun run({"--answer", answer});
    auto cleared = run.dtc({"--clear", "--yes"});
    EXPECT_EQ(cleared.status, 1) << answer;
    EXPECT_EQ(cleared.out, "") << answer;
    EXPECT_EQ(cleared.err, "drivanta-cli: the car refused the request: conditions not correct (7F 04 22)\n") << answer;
  }
}
