// drivanta-cli dtc --permanent against the adapter simulator: codes a clear does not erase.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliDiagnosticRun.h"

TEST(DtcPermanent, PermanentCodesOutliveAClear) {
  CliDiagnosticRun run("can11-500k");
  auto before = run("dtc", {"--permanent", "--json"});
  ASSERT_EQ(before.status, 0) << before.err;
  auto codes = nlohmann::json::parse(before.out);
  EXPECT_EQ(codes["kind"], "permanent");
  ASSERT_EQ(codes["codes"].size(), 1u);
  EXPECT_EQ(codes["codes"][0]["code"], "P0420");
  ASSERT_EQ(run("dtc", {"--clear", "--yes"}).status, 0);
  auto after = run("dtc", {"--permanent"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.out.find("1 permanent trouble code:\nP0420\n"), std::string::npos) << after.out;

  CliDiagnosticRun kline("iso9141-kline");
  EXPECT_EQ(kline("dtc", {"--permanent"}).out, "No permanent trouble codes.\n");
}

TEST(DtcPermanent, OneKindOfCodesAtATime) {
  CliDiagnosticRun run("can11-500k");
  auto both = run("dtc", {"--permanent", "--pending"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--pending, --permanent and --clear do not go together"), std::string::npos) << both.err;
}
