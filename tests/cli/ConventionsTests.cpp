// drivanta-cli's conventions: help, versions, typos, settings, exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace {

struct Cli {
  ProgramResult operator()(const std::vector<std::string>& args) {
    return runProgram(toolsFolder() / "drivanta-cli" / "drivanta-cli", args, home.root());
  }
  TemporaryHome home;
};

}  // namespace

TEST(CliConventions, HelpAndVersionGoToStandardOutput) {
  Cli cli;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    auto result = cli(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("commands:"), std::string::npos);
    EXPECT_NE(result.out.find("exit status: 0 success; 1 the work failed"), std::string::npos);
  }
  for (const char* command : {"scan", "config", "explain", "cars", "pids"}) {
    auto result = cli({command, "--help"});
    EXPECT_EQ(result.status, 0) << command;
    EXPECT_EQ(result.out.rfind(std::string("usage: drivanta-cli ") + command, 0), 0u) << result.out;
  }
  auto version = cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("drivanta-cli ", 0), 0u);
}

TEST(CliConventions, TyposSuggestTheClosestName) {
  Cli cli;
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"sacn"}, "unknown command sacn (did you mean scan?)"},
      {{"expalin", "P0301"}, "(did you mean explain?)"},
      {{"scan", "--hots", "127.0.0.1"}, "unknown option --hots (did you mean --host?)"},
      {{"explain", "--jsno", "P0301"}, "(did you mean --json?)"},
      {{"config", "set", "scaner.port", "1"}, "unknown setting scaner.port (did you mean scanner.port?)"},
      {{"frobnicate"}, "unknown command frobnicate; drivanta-cli --help lists the commands"},
  };
  for (const auto& c : cases) {
    auto result = cli(c.args);
    EXPECT_EQ(result.status, 2) << c.args[0];
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
  }
}

TEST(CliConventions, ConfigRoundTripAndRefusals) {
  Cli cli;
  auto fresh = cli({"config"});
  ASSERT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out,
            "scanner.address not set\nscanner.port not set\nscanner.fast off\nscanner.connection wifi\n"
            "scanner.device not set\nscanner.baud 38400\nunits metric\nlocation off\ndebug-logging off\n"
            "history.days 365\nserver not set\naccount.user not set\naccount.password not set\n");
  for (const std::vector<std::string>& set :
       {std::vector<std::string>{"scanner.address", "127.0.0.1"}, {"scanner.port", "35001"}, {"units", "imperial"},
        {"location", "on"}, {"history.days", "30"}, {"server", "https://127.0.0.1:8443/api"},
        {"account.user", "pat"}}) {
    auto result = cli({"config", "set", set[0], set[1]});
    EXPECT_EQ(result.status, 0) << set[0] << ": " << result.err;
  }
  auto changed = cli({"config"});
  EXPECT_NE(changed.out.find("scanner.address 127.0.0.1\nscanner.port 35001\n"), std::string::npos) << changed.out;
  EXPECT_NE(changed.out.find("units imperial\nlocation on\n"), std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("history.days 30\nserver https://127.0.0.1:8443/api\naccount.user pat\n"),
            std::string::npos)
      << changed.out;
  // The units reach the other commands; a flag overrides them for one run.
  EXPECT_NE(cli({"decode", "41 05 7B"}).out.find("\"unit\":\"˚F\""), std::string::npos);
  EXPECT_NE(cli({"decode", "41 05 7B", "--metric"}).out.find("\"unit\":\"˚C\""), std::string::npos);

  struct Refusal {
    std::vector<std::string> args;
    std::string said;
  };
  const Refusal refusals[] = {
      {{"config", "set", "scanner.port", "70000"}, "valid: 1-65535"},
      {{"config", "set", "scanner.port", "12ab"}, "valid: 1-65535"},
      {{"config", "set", "units", "furlongs"}, "valid: metric|imperial"},
      {{"config", "set", "location", "yes"}, "valid: on|off"},
      {{"config", "set", "server", "http://127.0.0.1/api"}, "valid: an https URL"},
      {{"config", "set", "account.password", "secret"}, "account set"},
      {{"config", "set", "scanner.connection", "bluetooth"}, "valid: wifi|serial"},
      {{"config", "set", "scanner.baud", "19200"}, "valid: 9600|38400|57600|115200|230400|500000|auto"},
      {{"config", "set", "scanner.device", "ttyUSB0"}, "valid: a device path"},
      {{"config", "set", "history.days", "-1"}, "valid: 0-36500"},
      {{"config", "set", "history.days", "36501"}, "valid: 0-36500"},
      {{"config", "set", "colour", "red"}, "settings: scanner.address, scanner.port"},
      {{"config", "frob"}, "usage: drivanta-cli config"},
  };
  for (const auto& r : refusals) {
    auto result = cli(r.args);
    EXPECT_EQ(result.status, 2) << r.args[2 % r.args.size()];
    EXPECT_NE(result.err.find(r.said), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos);
  }
  EXPECT_EQ(cli({"config"}).out, changed.out);  // refusals changed nothing

  EXPECT_EQ(cli({"config", "unset", "scanner.address"}).status, 0);
  EXPECT_EQ(cli({"config", "unset", "history.days"}).status, 0);
  auto unset = cli({"config"}).out;
  EXPECT_NE(unset.find("scanner.address not set\n"), std::string::npos);
  EXPECT_NE(unset.find("history.days 365\n"), std::string::npos) << unset;
}

TEST(CliConventions, ScanCommandsUseTheSettingsAdapter) {
  Cli cli;
  auto none = cli({"pids", "--supported"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("config set scanner.address"), std::string::npos) << none.err;

  Elm327Simulator simulator;
  ASSERT_EQ(cli({"config", "set", "scanner.address", "127.0.0.1"}).status, 0);
  ASSERT_EQ(cli({"config", "set", "scanner.port", std::to_string(simulator.port())}).status, 0);
  auto supported = cli({"pids", "--supported"});
  ASSERT_EQ(supported.status, 0) << supported.err;
  EXPECT_NE(supported.err.find("trying 127.0.0.1:" + std::to_string(simulator.port()) + " (from the settings)"),
            std::string::npos);
  EXPECT_EQ(supported.out.rfind("35 parameters supported\n", 0), 0u) << supported.out;
  EXPECT_NE(supported.out.find("\n0C  Engine RPM "), std::string::npos);
  EXPECT_EQ(supported.out.find("\n00  "), std::string::npos);  // the bitmap is no parameter
}

TEST(CliConventions, ASerialAdapterInTheSettingsIsTriedToo) {
  Cli cli;
  ASSERT_EQ(cli({"config", "set", "scanner.connection", "serial"}).status, 0);
  auto none = cli({"pids", "--supported"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("config set scanner.device"), std::string::npos) << none.err;
  auto missing = (cli.home.root() / "ttyUSB9").string();
  ASSERT_EQ(cli({"config", "set", "scanner.device", missing}).status, 0);
  ASSERT_EQ(cli({"config", "set", "scanner.baud", "115200"}).status, 0);
  auto tried = cli({"pids", "--supported"});
  EXPECT_EQ(tried.status, 1);
  EXPECT_NE(tried.err.find("trying " + missing + " at 115200 baud (from the settings)"), std::string::npos) << tried.err;
  EXPECT_NE(tried.err.find("no such device"), std::string::npos) << tried.err;
}

TEST(CliConventions, PidsListsTheTable) {
  Cli cli;
  auto metric = cli({"pids"});
  ASSERT_EQ(metric.status, 0);
  EXPECT_NE(metric.out.find("0D  Vehicle Speed"), std::string::npos);
  EXPECT_NE(metric.out.find("km/h      0 to 255\n"), std::string::npos) << metric.out;
  EXPECT_NE(cli({"pids", "--imperial"}).out.find("MPH"), std::string::npos);
}

TEST(CliConventions, ExplainAcceptsAnyCaseAndRefusesOtherText) {
  Cli cli;
  auto lower = cli({"explain", "p0301"});
  EXPECT_EQ(lower.status, 0);
  EXPECT_EQ(lower.out.rfind("P0301\n", 0), 0u) << lower.out;
  EXPECT_EQ(lower.out.find("Unknown"), std::string::npos);
  for (const char* text : {"XYZ", "P03011", "Q0301", "P03G1"}) {
    auto refused = cli({"explain", "P0301", text});
    EXPECT_EQ(refused.status, 2) << text;
    EXPECT_EQ(refused.out, "") << text;  // nothing printed before the refusal
  }
}

TEST(CliConventions, QuietUnlessVerbose) {
  Cli cli;
  auto quiet = cli({"decode", "43 01 33 00 00 00 00"});  // decoding trouble codes writes a DEBUG line
  EXPECT_EQ(quiet.err, "");
  auto verbose = cli({"decode", "43 01 33 00 00 00 00", "--verbose"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_NE(verbose.err.find("["), std::string::npos) << "log lines expected on standard error";
}
