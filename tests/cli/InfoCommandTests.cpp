// drivanta-cli info against the adapter simulator: VIN, maker, year, calibration data per unit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliDiagnosticRun.h"

TEST(InfoCommand, VinAndEachUnitsCalibrationData) {
  struct Case {
    const char* profile;
    const char* vin;
    const char* maker;
    int year;
    const char* checkDigit;
    std::vector<std::vector<std::string>> calibrationIds, cvns;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"can11-500k", "1FADP3F29DL000001", "Ford", 2013, "valid", {{"DS7A-14C204-BC"}}, {{"1A2B3C4D"}}, {"ECM-EngineControl"}},
      {"can11-two-ecus", "4T1BF1FK4CU000002", "Toyota", 2012, "valid", {{"34211C2000", "A2C53374701"}, {"TCM8961033A40"}},
       {{"0F4E8A21", "9C03B755"}, {"5E6F7081"}}, {"ECM-EngineControl", "TCM-TransmissionCtl"}},
      // K-line: numbered messages; this car's VIN has a wrong check digit, shown as it came.
      {"iso9141-kline", "1N4AL11D25C000003", "Nissan", 2005, "wrong", {{"N18-2Y913"}}, {{"0B16212C"}}, {""}},
  };
  for (const auto& c : cases) {
    CliDiagnosticRun run(c.profile);
    auto result = run("info", {"--json"});
    ASSERT_EQ(result.status, 0) << c.profile << result.err;
    auto info = nlohmann::json::parse(result.out);
    EXPECT_EQ(info["vin"]["text"], c.vin) << c.profile;
    EXPECT_EQ(info["vin"]["maker"], c.maker) << c.profile;
    EXPECT_EQ(info["vin"]["modelYear"], c.year) << c.profile;
    EXPECT_EQ(info["vin"]["checkDigit"], c.checkDigit) << c.profile;
    ASSERT_EQ(info["units"].size(), c.calibrationIds.size()) << result.out;
    for (std::size_t i = 0; i < c.calibrationIds.size(); ++i) {
      EXPECT_EQ(info["units"][i]["calibrationIds"], c.calibrationIds[i]) << c.profile;
      EXPECT_EQ(info["units"][i]["cvns"], c.cvns[i]) << c.profile;
      if (c.names[i].empty()) EXPECT_TRUE(info["units"][i]["name"].is_null()) << c.profile;
      else EXPECT_EQ(info["units"][i]["name"], c.names[i]) << c.profile;
    }
  }
}

TEST(InfoCommand, TextSaysWhatTheVinSays) {
  CliDiagnosticRun wrong("iso9141-kline");
  auto kline = wrong("info");
  ASSERT_EQ(kline.status, 0) << kline.err;
  EXPECT_NE(kline.out.find("VIN: 1N4AL11D25C000003\n  maker: Nissan\n  model year: 2005\n"
                           "  check digit: wrong (2; the other characters give 6)\n"),
            std::string::npos)
      << kline.out;

  CliDiagnosticRun two("can11-two-ecus");
  auto units = two("info");
  ASSERT_EQ(units.status, 0) << units.err;
  EXPECT_NE(units.out.find("Control unit 2 (TCM-TransmissionCtl)\n  calibration ID: TCM8961033A40\n  CVN: 5E6F7081\n"),
            std::string::npos)
      << units.out;

  CliDiagnosticRun none("can29-500k");
  auto nothing = none("info");
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "The car reports no vehicle information.\n");
}

TEST(InfoCommand, FailuresInPlainWords) {
  CliDiagnosticRun noCar("can11-500k", {"--no-car"});
  noCar.fast = false;
  auto failed = noCar("info", {"--json"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("drivanta-cli: no car answered"), std::string::npos) << failed.err;
  EXPECT_EQ(nlohmann::json::parse(failed.out)["event"], "failed") << failed.out;

  CliDiagnosticRun run("can11-500k");
  auto usage = run("info", {"extra"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("unexpected argument extra"), std::string::npos) << usage.err;
}
