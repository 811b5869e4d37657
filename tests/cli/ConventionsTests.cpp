// drivanta-cli's conventions: help, versions, typos, settings, exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace {

struct Cli {
  ProgramResult operator()(const std::vector<std::string>& args, const std::string& input = "") {
    return runCli(home, args, input);
  }
  TemporaryHome home;
};

std::vector<std::string> commandNames(Cli& run) {
  std::vector<std::string> names;
  std::istringstream lines(run({"--help"}).out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (std::regex_match(line, found, std::regex("  ([a-z-]+) .*|  ([a-z-]+)"))) names.push_back(found[1].str() + found[2].str());
  }
  return names;
}

}  // namespace

TEST(CliConventions, HelpAndVersionGoToStandardOutput) {
  Cli cli;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    auto result = cli(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("commands:"), std::string::npos);
    EXPECT_NE(result.out.find("exit status: 0 success; 1 the work failed"), std::string::npos);
  }
  auto commands = commandNames(cli);
  EXPECT_EQ(commands.size(), 17u);
  for (const auto& command : commands) {
    SCOPED_TRACE(command);
    auto result = cli({command, "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("usage: drivanta-cli " + command, 0), 0u) << result.out;
    EXPECT_EQ(cli({"help", command}).out, result.out);
    EXPECT_NE(result.out.find("\noptions:\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nexample"), std::string::npos) << result.out;
    // Every option of the usage line has a line of its own that says what it does.
    std::string usage = result.out.substr(0, result.out.find('\n'));
    const std::regex option("--[a-z-]+");
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) {
      EXPECT_TRUE(std::regex_search(result.out, std::regex("\n  " + it->str() + " [^\n]*[a-z]{3}")))
          << it->str() << " in\n" << result.out;
    }
  }
  EXPECT_NE(cli({"export", "--help"}).out.find("2026-12-18T18:30:00Z"), std::string::npos);
  EXPECT_NE(cli({"config", "--help"}).out.find("  scanner.baud        9600|38400|"), std::string::npos);
  EXPECT_EQ(cli({"help", "sacn"}).status, 2);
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
            "scanner.device not set\nscanner.baud 38400\nunits metric\nunits.metric-economy l/100km\n"
            "units.imperial-economy us-gallons\ndashboard.all-parameters off\nlocation off\ndebug-logging off\n"
            "history.days 365\nserver not set\nserver.ca not set\naccount.user not set\naccount.password not set\n");
  for (const std::vector<std::string>& set :
       {std::vector<std::string>{"scanner.address", "127.0.0.1"}, {"scanner.port", "35001"}, {"units", "imperial"},
        {"units.imperial-economy", "imperial-gallons"}, {"dashboard.all-parameters", "on"},
        {"location", "on"}, {"history.days", "30"}, {"server", "https://127.0.0.1:8443/api"},
        {"server.ca", "/etc/drivanta/cert.pem"}, {"account.user", "pat"}}) {
    auto result = cli({"config", "set", set[0], set[1]});
    EXPECT_EQ(result.status, 0) << set[0] << ": " << result.err;
  }
  auto changed = cli({"config"});
  EXPECT_NE(changed.out.find("scanner.address 127.0.0.1\nscanner.port 35001\n"), std::string::npos) << changed.out;
  EXPECT_NE(changed.out.find("units imperial\nunits.metric-economy l/100km\nunits.imperial-economy imperial-gallons\n"
                             "dashboard.all-parameters on\nlocation on\n"),
            std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("history.days 30\nserver https://127.0.0.1:8443/api\nserver.ca /etc/drivanta/cert.pem\naccount.user pat\n"),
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
  EXPECT_EQ(supported.out.rfind("37 parameters supported\n", 0), 0u) << supported.out;  // 51 and 5C among them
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

// Text from the user, a file or the environment reaches the terminal and the log lines
// with its control characters as visible escapes; JSON escapes them as JSON does.
TEST(CliConventions, OutsideTextIsShownNotObeyed) {
  Cli cli;
  const std::string evil = "Evil\x1B[31m\a\nforged\xC2\x9B" "2J\xFF";
  ASSERT_EQ(cli({"cars", "add", "--name", evil}).status, 0);
  auto table = cli({"cars"});
  EXPECT_EQ(table.out.find('\x1B'), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find('\a'), std::string::npos);
  EXPECT_NE(table.out.find("Evil\\x1B[31m\\x07\\nforged\\u009B2J\\xFF"), std::string::npos) << table.out;
  EXPECT_EQ(occurrences(table.out, "\n"), 2u) << "the header and one car: no forged line";
  auto json = cli({"cars", "--json"});
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(json.out)[0]["name"], "Evil\x1B[31m\a\nforged\xC2\x9B" "2J\xEF\xBF\xBD");

  auto unknown = cli({"\x1B]0;owned\a"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown command \\x1B]0;owned\\x07"), std::string::npos) << unknown.err;

  // A log line and the damaged-settings notice that name a folder with escapes in its name.
  auto folder = cli.home.root() / "conf\x1B[2J";
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // TemporaryHome puts it back
  std::filesystem::create_directories(folder / "Drivanta");
  std::ofstream(folder / "Drivanta" / "settings.json") << "{ damaged";
  auto logged = cli({"config", "--verbose"});
  EXPECT_EQ(logged.status, 0);
  EXPECT_EQ(logged.err.find('\x1B'), std::string::npos) << logged.err;
  EXPECT_NE(logged.err.find("] "), std::string::npos) << "a log line";
  EXPECT_NE(logged.err.find("conf\\x1B[2J"), std::string::npos) << logged.err;
}

TEST(CliConventions, ADamagedSettingsFileIsReportedOnce) {
  Cli cli;
  writeSettings(cli.home, "{\"QuenmarshScanToolPortNumberKey\": 35000,");
  auto first = cli({"config", "get", "units"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "metric\n");
  EXPECT_EQ(occurrences(first.err, "is damaged"), 1u) << first.err;
  EXPECT_NE(first.err.find("kept as settings.json"), std::string::npos) << first.err;
  EXPECT_TRUE(std::filesystem::exists(cli.home.root() / "config" / "Drivanta" / "settings.json.unreadable"));
  EXPECT_EQ(cli({"config", "get", "units"}).err, "");  // said once: the next run starts clean
}

// A stored value that is not valid is named with its key, by config and by the commands
// that need it, instead of being taken for "not set" or used.
TEST(CliConventions, StoredSettingsAreCheckedByOneRule) {
  struct Case {
    std::string stored, shown;
  };
  for (const Case& c : {Case{"\"35000\"", "\"35000\""}, Case{"70000", "70000"}, Case{"-5", "-5"}, Case{"0", "0"},
                        Case{"35000.5", "35000.5"}}) {
    SCOPED_TRACE(c.stored);
    Cli cli;
    writeSettings(cli.home, "{\"QuenmarshScanToolIPAddressKey\": \"127.0.0.1\", \"QuenmarshScanToolPortNumberKey\": " + c.stored + "}");
    std::string problem = "scanner.port holds " + c.shown + ", which is not valid (valid: 1-65535)";
    auto scan = cli({"scan", "--seconds", "1"});
    EXPECT_EQ(scan.status, 2);
    EXPECT_NE(scan.err.find(problem), std::string::npos) << scan.err;
    EXPECT_NE(cli({"config"}).out.find("scanner.port " + c.shown + " (not valid: 1-65535)\n"), std::string::npos);
    auto get = cli({"config", "get", "scanner.port"});
    EXPECT_EQ(get.status, 1);
    EXPECT_EQ(get.out, c.shown + "\n");
    EXPECT_NE(get.err.find(problem), std::string::npos) << get.err;
    EXPECT_EQ(cli({"pids", "--supported"}).status, 2);
  }
  Cli cli;
  writeSettings(cli.home, R"({"QuenmarshScanToolConnectionKey": "bluetooth", "QuenmarshMetricPreferenceKey": "yes"})");
  auto serial = cli({"pids", "--supported"});
  EXPECT_NE(serial.err.find("scanner.connection holds \"bluetooth\", which is not valid (valid: wifi|serial)"),
            std::string::npos) << serial.err;
  EXPECT_NE(cli({"config"}).out.find("units \"yes\" (not valid: metric|imperial)\n"), std::string::npos);
}

TEST(CliConventions, TextSettingsMustBeUtf8) {
  Cli cli;
  auto before = cli({"config"}).out;
  for (const char* key : {"scanner.address", "account.user", "scanner.device"}) {
    auto refused = cli({"config", "set", key, "/caf\xE9"});
    EXPECT_EQ(refused.status, 2) << key;
    EXPECT_NE(refused.err.find("\"/caf\\xE9\" (not UTF-8 text)"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(cli({"config"}).out, before);
  EXPECT_EQ(cli({"config", "set", "account.user", "J\xC3\xB6rg"}).status, 0);
  EXPECT_EQ(cli({"config", "get", "account.user"}).out, "J\xC3\xB6rg\n");
}

TEST(CliConventions, MachineReadableOutput) {
  Cli cli;
  ASSERT_EQ(cli({"config", "set", "scanner.port", "35001"}).status, 0);
  auto get = cli({"config", "get", "scanner.port"});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out, "35001\n");
  EXPECT_EQ(cli({"config", "get", "scaner.port"}).status, 2);
  auto settings = nlohmann::json::parse(cli({"config", "--json"}).out);
  ASSERT_TRUE(settings.is_array());
  EXPECT_EQ(settings[1], nlohmann::json({{"key", "scanner.port"}, {"value", "35001"}, {"valid", true}, {"values", "1-65535"}}));
  EXPECT_EQ(settings[0]["value"], nullptr);  // the address is not set
  EXPECT_EQ(nlohmann::json::parse(cli({"config", "get", "units", "--json"}).out)["value"], "metric");

  auto pids = nlohmann::json::parse(cli({"pids", "--json", "--imperial"}).out);
  auto rpm = std::find_if(pids.begin(), pids.end(), [](const nlohmann::json& row) { return row["pid"] == "0C"; });
  ASSERT_NE(rpm, pids.end());
  EXPECT_EQ(*rpm, nlohmann::json({{"pid", "0C"}, {"name", "Engine RPM"}, {"unit", "RPM"}, {"min", 0}, {"max", 16384}}));

  // One shape of failure for every command's JSON output, on standard output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "--json", "--pids", "ZZ"}, {"explain", "--json", "XYZ"},
        {"export", "--json", "--car", "nothing"}, {"cars", "--json", "--colour"}, {"pids", "--json", "--supported"},
        {"config", "--json", "get", "colour"}, {"adapters", "--json", "extra"}, {"dtc", "--json"}}) {
    SCOPED_TRACE(args[0]);
    auto failed = cli(args);
    EXPECT_EQ(failed.status, 2);
    auto lines = jsonLines(failed.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["event"], "failed");
    EXPECT_EQ(lines.back().size(), 2u);
    EXPECT_NE(failed.err.find(lines.back()["reason"].get<std::string>()), std::string::npos) << failed.err;
  }
}

TEST(CliConventions, PidsKeepUnitsAndRangesInImperial) {
  Cli cli;
  auto imperial = cli({"pids", "--imperial"});
  ASSERT_EQ(imperial.status, 0);
  for (const char* row : {"\n0C  Engine RPM +RPM +0 to 16384\n", "\n04  Calculated Engine Load Value +% +0 to 100\n",
                          "\n0D  Vehicle Speed +MPH +0 to 159\n", "\n05  Engine Coolant Temperature +\xCB\x9A" "F +-40 to 419\n",
                          "\n42  Control Module Voltage +V +0 to 66\n"}) {
    EXPECT_TRUE(std::regex_search(imperial.out, std::regex(row))) << row << imperial.out;
  }
}

// Output that cannot be written fails the run, with a message.
TEST(CliConventions, WriteErrorsFail) {
  Cli cli;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"cars"}, {"config"}, {"pids"}, {"decode", "41 0C 1A F8"}, {"explain", "P0301"},
        {"--help"}, {"scan", "--help"}}) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" > /dev/full", ::cli().string()};
    shell.insert(shell.end(), args.begin(), args.end());
    auto full = runProgram("/bin/sh", shell, cli.home.root());
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("drivanta-cli: could not write the output: No space left on device"), std::string::npos)
        << full.err;
  }
}

TEST(CliConventions, DoubleDashEndsOptionsAndStrayArgumentsAreRefused) {
  Cli cli;
  auto decoded = cli({"decode", "--", "41 0C 1A F8"});
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_NE(decoded.out.find("\"pid\":\"0C\""), std::string::npos);
  auto code = cli({"explain", "--", "--json"});
  EXPECT_EQ(code.status, 2);
  EXPECT_NE(code.err.find("not a trouble code: \"--json\""), std::string::npos) << code.err;
  auto named = cli({"cars", "add", "--name", "Van", "--", "--year"});
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.err.find("takes no argument --year"), std::string::npos) << named.err;
  auto help = cli({"decode", "--", "--help"});
  EXPECT_EQ(help.status, 2) << "after --, --help is the line to decode";

  Elm327Simulator simulator;
  ASSERT_EQ(cli({"cars", "add", "--name", "Van"}).status, 0);
  auto stray = cli({"record", "--car", "Van", "--host", "127.0.0.1", "--port", std::to_string(simulator.port()),
                    "--seconds", "1", "stray"});
  EXPECT_EQ(stray.status, 2);
  EXPECT_NE(stray.err.find("unexpected argument stray"), std::string::npos) << stray.err;
  EXPECT_EQ(stray.out, "") << "nothing recorded";
}
