// drivanta-cli monitors against the adapter simulator: each test's value and limits, failures first.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliDiagnosticRun.h"
#include "tests/support/TestSupport.h"

TEST(MonitorsCommand, TestResultsWithFailuresFirst) {
  CliDiagnosticRun run("can11-500k");
  auto result = run("monitors", {"--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto monitors = nlohmann::json::parse(result.out);
  EXPECT_EQ(monitors["failed"], 1);
  ASSERT_EQ(monitors["tests"].size(), 5u);
  const auto& failed = monitors["tests"][0];
  EXPECT_EQ(failed["monitor"], "Catalyst monitor, bank 1");
  EXPECT_EQ(failed["passed"], false);
  EXPECT_GT(failed["value"].get<double>(), failed["max"].get<double>());
  const auto& oxygen = monitors["tests"][1];
  EXPECT_EQ(oxygen["mid"], "01");
  EXPECT_EQ(oxygen["test"], "rich to lean sensor threshold voltage");
  EXPECT_DOUBLE_EQ(oxygen["value"].get<double>(), 0.45);
  EXPECT_EQ(oxygen["unit"], "V");
  EXPECT_EQ(monitors["tests"][4]["monitor"], "Misfire monitor, cylinder 1") << "a MID beyond the sensor table";

  auto text = run("monitors");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("1 of 5 tests failed.\nFAILED  Catalyst monitor, bank 1: test 80 (manufacturer's): ", 0), 0u)
      << text.out;
  EXPECT_NE(text.out.find("passed  EGR monitor, bank 1: test 80 (manufacturer's): 30 kPa (limits 20 to 50 kPa)\n"),
            std::string::npos)
      << text.out;
}

TEST(MonitorsCommand, CarsWithoutResultsAndTheOlderLayoutOfLegacyBuses) {
  CliDiagnosticRun none("can29-500k");
  auto empty = none("monitors");
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "The car reports no monitor test results.\n");

  CliDiagnosticRun kline("iso9141-kline");
  auto legacy = kline("monitors", {"--json"});
  ASSERT_EQ(legacy.status, 0) << legacy.err;
  auto monitors = nlohmann::json::parse(legacy.out);
  EXPECT_EQ(monitors["failed"], 1);
  ASSERT_EQ(monitors["tests"].size(), 3u);
  const auto& failed = monitors["tests"][0];
  EXPECT_EQ(failed["tid"], "21");
  EXPECT_EQ(failed["componentId"], "11");
  EXPECT_EQ(failed["value"], 500);
  EXPECT_EQ(failed["max"], 400);
  EXPECT_TRUE(failed["min"].is_null()) << "one limit in the older layout";
  EXPECT_FALSE(failed.contains("mid"));
  EXPECT_EQ(monitors["tests"][2]["min"], 32);

  auto text = kline("monitors");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "1 of 3 tests failed.\n"
                      "FAILED  component 11: test 21: 500 (limit at most 400) [raw: scaled as the maker chose]\n"
                      "passed  component 01: rich to lean sensor threshold voltage: 90 (limit at most 100) [raw: scaled as the maker chose]\n"
                      "passed  component 01: rich to lean sensor switch time: 48 (limit at least 32) [raw: scaled as the maker chose]\n");
}

// The Kestrix adapter carries service 06 on a K-line car too, in the older layout.
TEST(MonitorsCommand, ThroughTheKestrixAdapterOnKLine) {
  TemporaryHome home;
  SimulatorProcess kestrix(toolsFolder() / "kestrix-sim" / "kestrix-sim", {"--profile", "iso9141-kline"});
  auto result = runProgram(
      cli(), {"monitors", "--device", "kestrix", "--host", "127.0.0.1", "--port", std::to_string(kestrix.port()), "--json"},
      home.root());
  ASSERT_EQ(result.status, 0) << result.err;
  auto monitors = nlohmann::json::parse(result.out);
  EXPECT_EQ(monitors["failed"], 1);
  EXPECT_EQ(monitors["tests"].size(), 3u);
  EXPECT_EQ(monitors["tests"][0]["componentId"], "11");
}
