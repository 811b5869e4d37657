// Service 06 results: on CAN each test scaled by its unit and scaling ID, on the older buses
// one test per message with a single limit; passed or failed, and the walk over the IDs.
#include <gtest/gtest.h>

#include <map>

#include "sensors/MonitorTests.h"
#include "sensors/MonitorTestsWalk.h"
#include "sensors/ReplyFrameAssembly.h"

TEST(MonitorTests, ResultsScaledAndJudged) {
  // Oxygen sensor B1S1: 0.450 V within 0.400-0.500 V, 70 ms within 0-100 ms; then padding.
  auto oxygen = readMonitorTests({0x46, 0x01, 0x01, 0x0B, 0x01, 0xC2, 0x01, 0x90, 0x01, 0xF4, 0x05, 0x10, 0x00, 0x46,
                                  0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00},
                                 true);
  EXPECT_EQ(oxygen.problem, "");
  ASSERT_EQ(oxygen.tests.size(), 2u);
  EXPECT_EQ(oxygen.tests[0].mid, 0x01);
  EXPECT_EQ(oxygen.tests[0].tid, 0x01);
  EXPECT_DOUBLE_EQ(oxygen.tests[0].value, 0.450);
  EXPECT_DOUBLE_EQ(oxygen.tests[0].minimum.value_or(0), 0.400);
  EXPECT_DOUBLE_EQ(oxygen.tests[0].maximum.value_or(0), 0.500);
  EXPECT_EQ(oxygen.tests[0].unit, "V");
  EXPECT_TRUE(oxygen.tests[0].passed);
  EXPECT_DOUBLE_EQ(oxygen.tests[1].value, 70);
  EXPECT_EQ(oxygen.tests[1].unit, "ms");

  struct Case {
    Bytes message;
    double value;
    const char* unit;
    bool passed, known;
  };
  const Case cases[] = {
      {{0x46, 0x21, 0x80, 0x1E, 0x60, 0x00, 0x00, 0x00, 0x4C, 0xCD}, 0x6000 * 0.0000305, "", false, true},  // over its maximum
      {{0x46, 0x31, 0x80, 0x16, 0x03, 0xE8, 0x03, 0x20, 0x05, 0xDC}, 60.0, "\u00B0C", true, true},         // 0.1 degree, -40
      {{0x46, 0x31, 0x81, 0x96, 0xFF, 0x9C, 0xFF, 0x38, 0x00, 0x64}, -10.0, "\u00B0C", true, true},        // signed
      {{0x46, 0x21, 0x82, 0x81, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x10}, -16.0, "", false, true},              // signed below 0
      {{0x46, 0xA2, 0x0C, 0x24, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}, 3.0, "counts", false, true},
      {{0x46, 0x3C, 0x85, 0x5A, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00}, 256.0, "", true, false},              // unknown: raw
  };
  for (const auto& c : cases) {
    auto reading = readMonitorTests(c.message, true);
    ASSERT_EQ(reading.tests.size(), 1u);
    EXPECT_NEAR(reading.tests[0].value, c.value, 1e-9) << monitorName(c.message[1]);
    EXPECT_EQ(reading.tests[0].unit, c.unit);
    EXPECT_EQ(reading.tests[0].passed, c.passed) << monitorName(c.message[1]);
    EXPECT_EQ(reading.tests[0].scalingKnown, c.known);
  }

  auto cut = readMonitorTests({0x46, 0x21, 0x80, 0x1E, 0x60, 0x00, 0x00}, true);
  EXPECT_TRUE(cut.tests.empty());
  EXPECT_EQ(cut.problem, "the results of monitor 21 end in part of a test");
  EXPECT_TRUE(readMonitorTests({0x7F, 0x06, 0x12}, true).tests.empty());
}

TEST(MonitorTests, Names) {
  EXPECT_EQ(monitorName(0x01), "Oxygen sensor monitor, bank 1 sensor 1");
  EXPECT_EQ(monitorName(0x06), "Oxygen sensor monitor, bank 2 sensor 2");
  EXPECT_EQ(monitorName(0x41), "Oxygen sensor heater monitor, bank 1 sensor 1");
  EXPECT_EQ(monitorName(0x21), "Catalyst monitor, bank 1");
  EXPECT_EQ(monitorName(0xA3), "Misfire monitor, cylinder 2");
  EXPECT_EQ(monitorName(0x5C), "monitor 5C");
  EXPECT_EQ(monitorTestName(0x05), "rich to lean sensor switch time");
  EXPECT_EQ(monitorTestName(0x85), "test 85 (manufacturer's)");
}

namespace {

std::vector<UnitMessage> olderBusLines(const std::vector<std::string>& lines, bool headers) {
  FrameAssembly assembly = assembleReplyLines(lines, ReplyBus::Legacy, headers);
  EXPECT_EQ(assembly.problem, "");
  return assembly.messages;
}

}  // namespace

TEST(MonitorTests, OlderLayoutOneLimitPerTest) {
  struct Case {
    const char* what;
    std::vector<UnitMessage> messages;
    std::vector<std::string> results;  // "component 01: 90 at most 100 passed"
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"a maximum, headers off", olderBusLines({"46 01 01 00 5A 00 64"}, false), {"component 01: 90 at most 100 passed"}, ""},
      {"a minimum not reached, headers on",
       olderBusLines({"48 6B 10 46 05 81 00 10 00 20 BF"}, true), {"component 01: 16 at least 32 FAILED"}, ""},
      {"two components of one test", olderBusLines({"46 21 11 01 F4 01 90", "46 21 12 00 10 01 90"}, false),
       {"component 11: 500 at most 400 FAILED", "component 12: 16 at most 400 passed"}, ""},
      {"two units, named by their headers",
       olderBusLines({"48 6B 10 46 01 01 00 5A 00 64 C9", "48 6B 18 46 01 02 00 70 00 64 E8"}, true),
       {"component 01: 90 at most 100 passed", "component 02: 112 at most 100 FAILED"}, ""},
      {"a result cut short", olderBusLines({"46 01 01 00 5A 00"}, false), {}, "the result of test 01 is cut short"},
      {"a negative response", olderBusLines({"7F 06 12"}, false), {}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> results;
    std::string problem;
    for (const auto& unit : c.messages) {
      MonitorTestReading reading = readMonitorTests(unit.message, false);
      if (problem.empty()) problem = reading.problem;
      for (const auto& test : reading.tests) {
        EXPECT_FALSE(test.scalingKnown) << c.what;
        results.push_back(monitorOfTest(test) + ": " + monitorTestValueText(test) + " " + monitorTestLimitsText(test) + " " +
                          (test.passed ? "passed" : "FAILED"));
      }
    }
    EXPECT_EQ(results, c.results) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
  }
}

TEST(MonitorTests, WalkAsksBitmapsThenEachListedIdOfEveryUnit) {
  MonitorTestsWalk walk(false);
  auto units = [](std::vector<Bytes> messages) {
    std::vector<UnitMessage> list;
    std::uint32_t sender = 0x10;
    for (auto& message : messages) list.push_back({sender++, std::move(message)});
    return list;
  };
  std::vector<std::uint8_t> asked;
  const std::map<std::uint8_t, std::vector<Bytes>> replies = {
      {0x00, {{0x46, 0x00, 0x80, 0x00, 0x00, 0x01}, {0x46, 0x00, 0x08, 0x00, 0x00, 0x00}}},  // 01 and more; 05
      {0x20, {{0x46, 0x20, 0x80, 0x00, 0x00, 0x00}}},
      {0x01, {{0x46, 0x01, 0x01, 0x00, 0x5A, 0x00, 0x64}, {0x41, 0x0C, 0x1A, 0xF8}}},  // a rotation's reply left out
      {0x05, {}},                                                                    // NO DATA
      {0x21, {{0x46, 0x21, 0x11, 0x01, 0xF4, 0x01, 0x90}}},
  };
  while (auto id = walk.idToAsk()) {
    ASSERT_LT(asked.size(), 8u);
    asked.push_back(*id);
    EXPECT_EQ(walk.take(units(replies.at(*id))), std::nullopt);
  }
  EXPECT_EQ(asked, (std::vector<std::uint8_t>{0x00, 0x20, 0x01, 0x05, 0x21}));
  auto results = walk.results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].tid, 0x21) << "failures first";
  EXPECT_EQ(results[1].tid, 0x01);

  MonitorTestsWalk cut(true);
  cut.take(units({{0x46, 0x00, 0x80, 0x00, 0x00, 0x00}}));
  EXPECT_EQ(cut.take(units({{0x46, 0x01, 0x01, 0x0B, 0x01}})), "the results of monitor 01 end in part of a test");
  EXPECT_EQ(cut.idToAsk(), std::nullopt);
}
