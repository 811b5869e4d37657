// drivanta-cli readiness against the adapter simulator: each monitor, this drive cycle, the verdict.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliDiagnosticRun.h"

namespace {

std::vector<std::string> monitorsIn(const nlohmann::json& readiness, const char* column, const char* state) {
  std::vector<std::string> names;
  for (const auto& monitor : readiness["monitors"]) {
    if (monitor[column] == state) names.push_back(monitor["name"]);
  }
  return names;
}

}  // namespace

TEST(ReadinessCommand, MonitorsSinceTheClearAndThisDriveCycle) {
  CliDiagnosticRun run("can11-two-ecus");
  auto result = run("readiness", {"--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto readiness = nlohmann::json::parse(result.out);
  EXPECT_EQ(readiness["ready"], false);
  EXPECT_EQ(readiness["ignition"], "spark");
  EXPECT_EQ(readiness["milOn"], true);
  EXPECT_EQ(readiness["storedCodes"], 3) << "over both units";
  EXPECT_EQ(monitorsIn(readiness, "sinceClear", "not complete"), std::vector<std::string>{"evaporative system"});
  EXPECT_EQ(monitorsIn(readiness, "thisDriveCycle", "not complete"),
            (std::vector<std::string>{"catalyst", "evaporative system", "oxygen sensor"}));
  EXPECT_EQ(monitorsIn(readiness, "sinceClear", "not supported").size(), 4u);
  EXPECT_EQ(readiness["verdict"],
            "Not ready for an emissions inspection: the check engine light is on and the evaporative system monitor is "
            "not complete yet");
}

TEST(ReadinessCommand, AClearTurnsTheLightOffAndLeavesMonitorsToComplete) {
  // A clear turns the light off; its monitors stay incomplete for a while, so the car is not ready yet.
  CliDiagnosticRun run("can29-500k");
  ASSERT_EQ(run("dtc", {"--clear", "--yes"}).status, 0);
  auto cleared = run("readiness");
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_NE(cleared.out.find("Not ready for an emissions inspection: the catalyst, oxygen sensor and oxygen sensor heater "
                             "monitors are not complete yet.\nCheck engine light: off, 0 stored codes\n"),
            std::string::npos)
      << cleared.out;
  EXPECT_NE(cleared.out.find("\ncatalyst                 not complete\n"), std::string::npos) << cleared.out;
  EXPECT_NE(cleared.out.find("(The car does not report this drive cycle's monitors.)"), std::string::npos);
}

TEST(ReadinessCommand, FailuresInPlainWords) {
  CliDiagnosticRun refusing("can11-500k", {"--error-on", "01"});
  auto refused = refusing("readiness", {"--json"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("drivanta-cli: the adapter did not understand the readiness request (\"?\")"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(nlohmann::json::parse(refused.out)["event"], "failed") << refused.out;
}
