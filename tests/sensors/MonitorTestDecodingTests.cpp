// Service 06 results (CAN layout): each test scaled by its unit and scaling ID, passed or failed.
#include <gtest/gtest.h>

#include "sensors/MonitorTests.h"

TEST(MonitorTests, ResultsScaledAndJudged) {
  // Oxygen sensor B1S1: 0.450 V within 0.400-0.500 V, 70 ms within 0-100 ms; then padding.
  auto oxygen = readMonitorTests({0x46, 0x01, 0x01, 0x0B, 0x01, 0xC2, 0x01, 0x90, 0x01, 0xF4, 0x05, 0x10, 0x00, 0x46,
                                  0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00});
  EXPECT_EQ(oxygen.problem, "");
  ASSERT_EQ(oxygen.tests.size(), 2u);
  EXPECT_EQ(oxygen.tests[0].mid, 0x01);
  EXPECT_EQ(oxygen.tests[0].tid, 0x01);
  EXPECT_DOUBLE_EQ(oxygen.tests[0].value, 0.450);
  EXPECT_DOUBLE_EQ(oxygen.tests[0].minimum, 0.400);
  EXPECT_DOUBLE_EQ(oxygen.tests[0].maximum, 0.500);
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
    auto reading = readMonitorTests(c.message);
    ASSERT_EQ(reading.tests.size(), 1u);
    EXPECT_NEAR(reading.tests[0].value, c.value, 1e-9) << monitorName(c.message[1]);
    EXPECT_EQ(reading.tests[0].unit, c.unit);
    EXPECT_EQ(reading.tests[0].passed, c.passed) << monitorName(c.message[1]);
    EXPECT_EQ(reading.tests[0].scalingKnown, c.known);
  }

  auto cut = readMonitorTests({0x46, 0x21, 0x80, 0x1E, 0x60, 0x00, 0x00});
  EXPECT_TRUE(cut.tests.empty());
  EXPECT_EQ(cut.problem, "the results of monitor 21 end in part of a test");
  EXPECT_TRUE(readMonitorTests({0x7F, 0x06, 0x12}).tests.empty());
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
