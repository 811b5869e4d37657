// What the dashboard shows for a reply: the formulas, the sensor's values, texts, ranges,
// labels and history, one measurement of it, the text decoders, PID 0x01, the trouble codes
// and the JSON.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sensors/Sensor.h"
#include "sensors/SensorFormulas.h"
#include "sensors/SensorJson.h"
#include "sensors/SensorMeasurement.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kDegreesC = "\u02DA" "C";
const std::string kDegreesF = "\u02DA" "F";

ScanToolResponsePtr serviceOneReply(std::uint32_t pid, OptionalBytes data) {
  auto reply = std::make_shared<ScanToolResponse>();
  reply->setMode(0x41);
  reply->setPid(pid);
  reply->setData(std::move(data));
  return reply;
}

std::unique_ptr<Sensor> sensorWithReply(std::uint32_t pid, OptionalBytes data) {
  auto sensor = Sensor::sensorForPID(pid);
  sensor->setCurrentResponse(serviceOneReply(pid, std::move(data)));
  return sensor;
}

}  // namespace

// The values the formulas and converters give, with the constants as written (0.7812 for the
// fuel trims but 0.78125 for the EGR error, 0.0000305 and 0.000122 for the equivalence sensors).
TEST(SensorFormulas, ValuesOfTheFormulasAndConverters) {
  struct Case {
    const char* what;
    SensorFormula formula;
    SensorConverter converter;  // nullptr: the metric value
    Bytes data;
    float expected;
  };
  const Case cases[] = {
      {"RPM 1A F8 (6904 / 4)", calcEngineRPM, nullptr, {0x1A, 0xF8}, 1726.0f},
      {"RPM 1A FB drops the quarters", calcEngineRPM, nullptr, {0x1A, 0xFB}, 1726.0f},
      {"coolant 0", calcTemp, nullptr, {0x00}, -40.0f},
      {"coolant 0 imperial", calcTemp, convertTemp, {0x00}, -40.0f},
      {"coolant 7B", calcTemp, nullptr, {0x7B}, 83.0f},
      {"coolant 7B imperial", calcTemp, convertTemp, {0x7B}, 181.4f},
      {"fuel trim 80", calcFuelTrimPercentage, nullptr, {0x80}, 0.0f},
      {"fuel trim 00 (128 * 0.7812)", calcFuelTrimPercentage, nullptr, {0x00}, -99.9936f},
      {"second fuel trim reads B", calcFuelTrimPercentage2, nullptr, {0x00, 0xFF}, 99.2124f},
      {"EGR error 00 (0.78125)", calcEGRError, nullptr, {0x00}, -100.0f},
      {"EGR error FF", calcEGRError, nullptr, {0xFF}, 99.21875f},
      {"control module voltage 31 52", calcControlModuleVoltage, nullptr, {0x31, 0x52}, 12.626f},
      {"vapor pressure 00 00", calcVaporPressure, nullptr, {0x00, 0x00}, -8192.0f},
      {"equivalence ratio 80 00 (0.0000305)", calcEquivalenceRatio, nullptr, {0x80, 0x00}, 0.99942398f},
      {"equivalence voltage reads C D (0.000122)", calcEquivalenceVoltage, nullptr, {0xFF, 0xFF, 0x80, 0x00},
       3.997696f},
      {"equivalence current reads C D", calcEquivalenceCurrent, nullptr, {0xFF, 0xFF, 0x80, 0x00}, 0.0f},
      {"equivalence current 00 00", calcEquivalenceCurrent, nullptr, {0xFF, 0xFF, 0x00, 0x00}, -128.0f},
      {"timing advance 00", calcTimingAdvance, nullptr, {0x00}, -64.0f},
      {"percentage FF", calcPercentage, nullptr, {0xFF}, 100.0f},
      {"absolute load FF FF", calcAbsoluteLoadValue, nullptr, {0xFF, 0xFF}, 25700.0f},
      {"catalyst 00 00", calcCatalystTemp, nullptr, {0x00, 0x00}, -40.0f},
      {"catalyst FF FF", calcCatalystTemp, nullptr, {0xFF, 0xFF}, 6513.5f},
      {"oxygen voltage 5A", calcOxygenSensorVoltage, nullptr, {0x5A}, 0.45f},
      {"mass air flow FF FF", calcMassAirFlow, nullptr, {0xFF, 0xFF}, 655.35f},
      {"diesel rail FF FF", calcPressureDiesel, nullptr, {0xFF, 0xFF}, 655350.0f},
      {"time FF FF", calcTime, nullptr, {0xFF, 0xFF}, 65535.0f},
      {"distance 01 00 imperial", calcDistance, convertDistance, {0x01, 0x00}, 159.0528f},
      {"speed 64 imperial", calcInt, convertSpeed, {0x64}, 62.0f},
      {"air flow 03 E8 imperial", calcMassAirFlow, convertAir, {0x03, 0xE8}, 1.32f},
      {"barometer 65 imperial", calcInt, convertPressure, {0x65}, 29.82870644f},
  };
  for (const Case& c : cases) {
    std::optional<float> value = c.formula(c.data.data(), c.data.size());
    ASSERT_TRUE(value) << c.what;
    float shown = c.converter ? c.converter(*value) : *value;
    EXPECT_FLOAT_EQ(shown, c.expected) << c.what;
  }
  // With the rounded constants these miss the round numbers of the exact fractions.
  EXPECT_NE(*calcFuelTrimPercentage(Bytes{0x00}.data(), 1), -100.0f);
  EXPECT_NE(*calcEquivalenceRatio(Bytes{0x80, 0x00}.data(), 2), 1.0f);
  EXPECT_NE(*calcEquivalenceVoltage(Bytes{0, 0, 0x80, 0x00}.data(), 4), 4.0f);
  EXPECT_NEAR(convertPressure2(-8192.0f), -2.419f, 0.001f);
}

// A reply shorter than the bytes a formula reads has no value; no byte behind the reply is read
// (each short buffer is its own allocation, so the address sanitizer sees any over-read).
TEST(SensorFormulas, ShortRepliesHaveNoValue) {
  struct Formula {
    const char* name;
    SensorFormula formula;
    std::size_t bytesRead;
  };
  const Formula formulas[] = {
      {"calcInt", calcInt, 1},
      {"calcTime", calcTime, 2},
      {"calcDistance", calcDistance, 2},
      {"calcTimingAdvance", calcTimingAdvance, 1},
      {"calcPercentage", calcPercentage, 1},
      {"calcAbsoluteLoadValue", calcAbsoluteLoadValue, 2},
      {"calcTemp", calcTemp, 1},
      {"calcCatalystTemp", calcCatalystTemp, 2},
      {"calcFuelTrimPercentage", calcFuelTrimPercentage, 1},
      {"calcFuelTrimPercentage2", calcFuelTrimPercentage2, 2},
      {"calcEngineRPM", calcEngineRPM, 2},
      {"calcOxygenSensorVoltage", calcOxygenSensorVoltage, 1},
      {"calcControlModuleVoltage", calcControlModuleVoltage, 2},
      {"calcMassAirFlow", calcMassAirFlow, 2},
      {"calcPressure", calcPressure, 2},
      {"calcPressureDiesel", calcPressureDiesel, 2},
      {"calcVaporPressure", calcVaporPressure, 2},
      {"calcEquivalenceRatio", calcEquivalenceRatio, 2},
      {"calcEquivalenceVoltage", calcEquivalenceVoltage, 4},
      {"calcEquivalenceCurrent", calcEquivalenceCurrent, 4},
      {"calcEGRError", calcEGRError, 1},
  };
  for (const Formula& f : formulas) {
    EXPECT_FALSE(f.formula(nullptr, 0)) << f.name;
    for (std::size_t length = 1; length < f.bytesRead; ++length) {
      std::vector<std::uint8_t> shortReply(length, 0xFF);
      EXPECT_FALSE(f.formula(shortReply.data(), shortReply.size())) << f.name << " with " << length << " bytes";
    }
    std::vector<std::uint8_t> whole(f.bytesRead, 0xFF);
    EXPECT_TRUE(f.formula(whole.data(), whole.size())) << f.name;
  }
  // Every formula in the table is one of the above.
  for (const multi_sensor_t& row : g_sensorDescriptorTable) {
    for (const sensor_descriptor_t* measurement : {&row.measurement1, &row.measurement2}) {
      if (measurement->calcFunction == nullptr) continue;
      bool listed = false;
      for (const Formula& f : formulas) listed = listed || f.formula == measurement->calcFunction;
      EXPECT_TRUE(listed) << "PID " << row.pid;
    }
  }
}

// Display texts and units as the dashboard rows show them.
TEST(Sensor, ValueTextsAndUnits) {
  struct Case {
    std::uint32_t pid;
    OptionalBytes data;
    bool metric;
    std::string text1;
    std::optional<std::string> unit1;
    std::optional<std::string> text2;  // measurement 2 of multi-value PIDs
    std::optional<std::string> unit2;
  };
  const Case cases[] = {
      {0x0C, Bytes{0x1A, 0xF8}, true, "1726", "RPM", std::nullopt, std::nullopt},
      {0x0C, Bytes{0x1A, 0xFB}, false, "1726", "RPM", std::nullopt, std::nullopt},
      {0x0C, Bytes{0x1A}, true, "0", "RPM", std::nullopt, std::nullopt},  // short reply: no value
      {0x0C, std::nullopt, true, "0", "RPM", std::nullopt, std::nullopt},
      {0x05, Bytes{0x00}, true, "-40", kDegreesC, std::nullopt, std::nullopt},
      {0x05, Bytes{0x00}, false, "-40", kDegreesF, std::nullopt, std::nullopt},
      {0x05, Bytes{0x7B}, true, "83", kDegreesC, std::nullopt, std::nullopt},
      {0x05, Bytes{0x7B}, false, "181", kDegreesF, std::nullopt, std::nullopt},  // 181.4 truncated
      {0x0F, Bytes{0x7B}, false, "181", "F", std::nullopt, std::nullopt},
      {0x06, Bytes{0x80}, true, "0", "%", std::nullopt, std::nullopt},
      {0x06, Bytes{0x00}, true, "-99", "%", std::nullopt, std::nullopt},  // -99.9936 toward zero
      {0x42, Bytes{0x31, 0x52}, true, "12.626", "V", std::nullopt, std::nullopt},
      {0x42, std::nullopt, true, "0.000", "V", std::nullopt, std::nullopt},
      {0x32, Bytes{0x00, 0x00}, true, "-8192", "Pa", std::nullopt, std::nullopt},
      {0x32, Bytes{0x00, 0x00}, false, "-2", "inHg", std::nullopt, std::nullopt},
      {0x0D, Bytes{0x64}, false, "62", "MPH", std::nullopt, std::nullopt},
      {0x0A, Bytes{0x50}, true, "0", "kPa", std::nullopt, std::nullopt},  // no formula
      {0x0A, Bytes{0x50}, false, "0", "inHg", std::nullopt, std::nullopt},
      {0x14, Bytes{0x5A, 0x80}, true, "0.450", "V", "0", "%"},
      {0x14, Bytes{0x5A}, true, "0.450", "V", "0", "%"},  // B missing: trim absent, shown as 0
      {0x1A, Bytes{0x5A, 0x00}, false, "0.450", "V", "-99", "%"},
      {0x24, Bytes{0x80, 0x00, 0xFF, 0xFF}, true, "0.999", "", "7", "V"},  // measurement 2 is always whole
      {0x34, Bytes{0xFF, 0xFF, 0x80, 0x00}, true, "1.999", "", "0", "mA"},
      {0x34, Bytes{0xFF, 0xFF, 0x80}, true, "1.999", "", "0", "mA"},
      {0x03, Bytes{0x02}, true, "Closed Loop", std::nullopt, std::nullopt, std::nullopt},
      {0x03, Bytes{0x03}, true, "0.000", std::nullopt, std::nullopt, std::nullopt},
      {0x1D, Bytes{0x33}, true, "", std::nullopt, std::nullopt, std::nullopt},
      {0x1E, Bytes{0x01}, true, "0.000", std::nullopt, std::nullopt, std::nullopt},
      {0x01, Bytes{0x83, 0x07, 0x65, 0x04}, true, "0.000", std::nullopt, std::nullopt, std::nullopt},
      {0x20, Bytes{0x00}, true, "0", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "PID " << std::hex << c.pid << (c.metric ? " metric" : " imperial"));
    auto sensor = sensorWithReply(c.pid, c.data);
    EXPECT_EQ(sensor->valueStringForMeasurement1(c.metric), c.text1);
    EXPECT_EQ(sensor->unitStringForMeasurement1(c.metric), c.unit1);
    EXPECT_EQ(sensor->valueStringForMeasurement2(c.metric), c.text2);
    EXPECT_EQ(sensor->unitStringForMeasurement2(c.metric), c.unit2);
  }

  auto coolant = sensorWithReply(0x05, Bytes{0x7B});
  EXPECT_EQ(std::get<float>(coolant->valueForMeasurement1(true)), 83.0f);
  EXPECT_FLOAT_EQ(std::get<float>(coolant->valueForMeasurement1(false)), 181.4f);
  EXPECT_FALSE(coolant->valueForMeasurement2(true));
  auto fuelSystem = sensorWithReply(0x03, Bytes{0x02});
  EXPECT_EQ(std::get<std::string>(fuelSystem->valueForMeasurement1(true)), "Closed Loop");
  EXPECT_FALSE(hasValue(sensorWithReply(0x03, Bytes{0x03})->valueForMeasurement1(true)));
}

TEST(Sensor, CreationNamesAndReplyHandling) {
  auto last = Sensor::sensorForPID(78);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->descriptionStringForMeasurement1(), "Time Since Trouble Codes Cleared");
  EXPECT_FALSE(Sensor::sensorForPID(79));

  auto oxygen = Sensor::sensorForPID(0x1A);
  EXPECT_TRUE(oxygen->isMultiValue());
  EXPECT_FALSE(oxygen->isAlphaValue());
  EXPECT_EQ(oxygen->shortDescriptionStringForMeasurement2(), "STFB2S3");
  auto empty = Sensor::sensorForPID(0x20);
  EXPECT_EQ(empty->descriptionStringForMeasurement1(), "");
  EXPECT_EQ(empty->shortDescriptionStringForMeasurement1(), "");
  EXPECT_EQ(empty->descriptionStringForMeasurement2(), std::nullopt);
  EXPECT_EQ(Sensor::sensorForPID(0x1C)->isAlphaValue(), true);

  // A reply for another PID, or none, changes nothing.
  auto speed = sensorWithReply(0x0D, Bytes{0x50});
  speed->setCurrentResponse(serviceOneReply(0x0C, Bytes{0x1A, 0xF8}));
  speed->setCurrentResponse(nullptr);
  EXPECT_EQ(speed->valueStringForMeasurement1(true), "80");
  EXPECT_EQ(speed->currentResponse()->pid(), 0x0Du);
  ASSERT_TRUE(speed->valueHistory());
  EXPECT_EQ(speed->valueHistory()->size(), 1u);
  EXPECT_EQ(speed->data(), (Bytes{0x50}));

  auto fresh = Sensor::sensorForPID(0x0C);
  EXPECT_FALSE(fresh->currentResponse());
  EXPECT_FALSE(fresh->data());
  EXPECT_FALSE(fresh->valueHistory());
}

// Gauge ranges and their scale labels; imperial falls back to metric where the row has none.
TEST(Sensor, BoundsAndScaleLabels) {
  constexpr std::int32_t none = kSensorNoRange;
  struct Case {
    std::uint32_t pid;
    bool metric;
    std::int32_t min1, max1;
    std::optional<std::string> minLabel1, maxLabel1;
    std::int32_t min2, max2;
    std::optional<std::string> minLabel2, maxLabel2;
  };
  const Case cases[] = {
      {0x0D, false, 0, 159, "0", "159", none, none, std::nullopt, std::nullopt},
      {0x0C, false, 0, 16384, "0", "16.0k", none, none, std::nullopt, std::nullopt},
      {0x1F, true, 0, 65535, "0", "65.0k", none, none, std::nullopt, std::nullopt},
      {0x23, false, 0, 190052, "0", "190.0k", none, none, std::nullopt, std::nullopt},
      {0x05, true, -40, 215, "-40", "215", none, none, std::nullopt, std::nullopt},
      {0x46, false, -104, 355, "-104", "355", none, none, std::nullopt, std::nullopt},
      {0x32, false, -3, 3, "-3", "3", none, none, std::nullopt, std::nullopt},
      {0x32, true, -8192, 8192, "-8192", "8.0k", none, none, std::nullopt, std::nullopt},
      {0x14, false, 0, 2, "0", "2", 0, 100, "0", "100"},
      {0x34, true, 0, 2, "0", "2", -128, 128, "-128", "128"},
      {0x20, false, 0, 0, "0", "0", none, none, std::nullopt, std::nullopt},
      {0x40, true, none, none, std::nullopt, std::nullopt, none, none, std::nullopt, std::nullopt},
      {0x03, true, none, none, std::nullopt, std::nullopt, none, none, std::nullopt, std::nullopt},
      {0x01, false, none, none, std::nullopt, std::nullopt, none, none, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "PID " << std::hex << c.pid << (c.metric ? " metric" : " imperial"));
    auto sensor = Sensor::sensorForPID(c.pid);
    EXPECT_EQ(sensor->minValueForMeasurement1(c.metric), c.min1);
    EXPECT_EQ(sensor->maxValueForMeasurement1(c.metric), c.max1);
    EXPECT_EQ(sensor->minValueStringForMeasurement1(c.metric), c.minLabel1);
    EXPECT_EQ(sensor->maxValueStringForMeasurement1(c.metric), c.maxLabel1);
    EXPECT_EQ(sensor->minValueForMeasurement2(c.metric), c.min2);
    EXPECT_EQ(sensor->maxValueForMeasurement2(c.metric), c.max2);
    EXPECT_EQ(sensor->minValueStringForMeasurement2(c.metric), c.minLabel2);
    EXPECT_EQ(sensor->maxValueStringForMeasurement2(c.metric), c.maxLabel2);
  }
  auto rpm = Sensor::sensorForPID(0x0C);
  EXPECT_EQ(rpm->maxValueForImperialMeasurement1(), none);  // as stored
  EXPECT_EQ(rpm->unitStringForMeasurement1(false), "RPM");

  // The label switches to thousands only above 1000.
  for (auto [bound, label] : {std::pair{1000, "1000"}, std::pair{1001, "1.0k"}, std::pair{1999, "1.0k"}}) {
    multi_sensor_t row = g_sensorDescriptorTable[0x0C];
    row.measurement1.maxMetricValue = bound;
    EXPECT_EQ(Sensor(row).maxValueStringForMeasurement1(true), label);
  }
}

TEST(Sensor, TextDecoders) {
  using Decoder = OptionalText (*)(const Bytes&);
  struct Case {
    const char* name;
    Decoder decoder;
    Bytes data;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"fuel", Sensor::calculateFuelSystemStatus, {0x01}, "Open Loop"},
      {"fuel", Sensor::calculateFuelSystemStatus, {0x02, 0x04}, "Closed Loop"},  // second system not read
      {"fuel", Sensor::calculateFuelSystemStatus, {0x04}, "OL-Drive"},
      {"fuel", Sensor::calculateFuelSystemStatus, {0x08}, "OL-Fault"},
      {"fuel", Sensor::calculateFuelSystemStatus, {0x10}, "CL-Fault"},
      {"fuel", Sensor::calculateFuelSystemStatus, {0x03}, std::nullopt},
      {"fuel", Sensor::calculateFuelSystemStatus, {}, std::nullopt},
      {"air", Sensor::calculateSecondaryAirStatus, {0x01}, "AIR_STAT: UPS"},
      {"air", Sensor::calculateSecondaryAirStatus, {0x02}, "AIR_STAT: DNS"},
      {"air", Sensor::calculateSecondaryAirStatus, {0x04}, "AIR_STAT: OFF"},
      {"air", Sensor::calculateSecondaryAirStatus, {0x08}, std::nullopt},
      {"air", Sensor::calculateSecondaryAirStatus, {}, std::nullopt},
      {"o2", Sensor::calculateOxygenSensorsPresent, {0x33}, "O2S11, O2S12, O2S21, O2S22"},
      {"o2", Sensor::calculateOxygenSensorsPresent, {0x80}, "O2S24"},
      {"o2", Sensor::calculateOxygenSensorsPresent, {0xFF},
       "O2S11, O2S12, O2S13, O2S14, O2S21, O2S22, O2S23, O2S24"},
      {"o2", Sensor::calculateOxygenSensorsPresent, {0x00}, std::nullopt},
      {"o2", Sensor::calculateOxygenSensorsPresent, {}, std::nullopt},
      {"obd", Sensor::calculateDesignRequirements, {0x01}, "OBD II"},
      {"obd", Sensor::calculateDesignRequirements, {0x09}, "EOBD, OBD and OBD II"},
      {"obd", Sensor::calculateDesignRequirements, {0x0D}, "JOBD, EOBD, and OBD II"},
      {"obd", Sensor::calculateDesignRequirements, {0x00}, "N/A"},
      {"obd", Sensor::calculateDesignRequirements, {0x0E}, "N/A"},
      {"obd", Sensor::calculateDesignRequirements, {0xFF}, "N/A"},
      {"obd", Sensor::calculateDesignRequirements, {}, std::nullopt},
      {"aux", Sensor::calculateAuxiliaryInputStatus, {0x01}, std::nullopt},
      {"aux", Sensor::calculateAuxiliaryInputStatus, {0x00}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.decoder(c.data), c.expected) << c.name << " " << (c.data.empty() ? -1 : c.data[0]);
  }
  // The choice by PID.
  EXPECT_EQ(Sensor::sensorForPID(0x13)->calculateStringForData({0x33}), "O2S11, O2S12, O2S21, O2S22");
  EXPECT_EQ(Sensor::sensorForPID(0x1D)->calculateStringForData({0x33}), "");
  EXPECT_EQ(Sensor::sensorForPID(0x1C)->calculateStringForData({0x06}), "EOBD");
  EXPECT_EQ(Sensor::sensorForPID(0x0C)->calculateStringForData({0x01}), std::nullopt);
}

TEST(Sensor, MonitorStatusOfPid01) {
  struct Case {
    std::uint32_t pid;
    OptionalBytes data;
    unsigned codes;
    bool lamp;
  };
  const Case cases[] = {
      {0x01, Bytes{0x83, 0x07, 0x65, 0x04}, 3, true},
      {0x01, Bytes{0x83, 0x07, 0x65}, 0, false},  // three bytes are not a whole status
      {0x01, Bytes{0x05, 0x00, 0x00, 0x00}, 5, false},
      {0x01, Bytes{0xFF, 0x00, 0x00, 0x00, 0x00}, 127, true},
      {0x01, std::nullopt, 0, false},
      {0x41, Bytes{0x83, 0x07, 0x65, 0x04}, 0, false},
  };
  for (const Case& c : cases) {
    auto sensor = sensorWithReply(c.pid, c.data);
    EXPECT_EQ(sensor->troubleCodeCount(), c.codes) << c.pid;
    EXPECT_EQ(sensor->isMILActive(), c.lamp) << c.pid;
  }
}

TEST(Sensor, HistoryKeepsAWindowOfTheNewest32) {
  auto speed = Sensor::sensorForPID(0x0D);
  for (int i = 0; i < 64; ++i) speed->setCurrentResponse(serviceOneReply(0x0D, Bytes{static_cast<std::uint8_t>(i)}));
  EXPECT_EQ(speed->valueHistoryHead(), 32u);
  EXPECT_EQ(speed->valueHistoryTail(), 63u);  // 64 records stored
  auto window = speed->valueHistory();
  ASSERT_TRUE(window);
  ASSERT_EQ(window->size(), 32u);
  EXPECT_EQ(window->front().floatValueForKey("measurement1Metric"), 32.0f);
  EXPECT_EQ(window->back().floatValueForKey("measurement1Metric"), 63.0f);

  speed->setCurrentResponse(serviceOneReply(0x0D, Bytes{64}));  // trims to 32, then adds one
  EXPECT_EQ(speed->valueHistoryHead(), 1u);
  EXPECT_EQ(speed->valueHistoryTail(), 32u);  // 33 records stored
  window = speed->valueHistory();
  ASSERT_EQ(window->size(), 32u);
  EXPECT_EQ(window->front().floatValueForKey("measurement1Metric"), 33.0f);
  EXPECT_EQ(window->back().floatValueForKey("measurement1Metric"), 64.0f);
  EXPECT_FLOAT_EQ(window->back().floatValueForKey("measurement1Imperial"), 39.68f);
  EXPECT_EQ(window->back().count(), 2u);  // one measurement: two entries
  EXPECT_EQ(window->back().floatValueForKey("measurement2Metric"), 0.0f);

  // Records stop at the first absent value.
  struct Case {
    std::uint32_t pid;
    Bytes data;
    std::size_t entries;
  };
  const Case records[] = {{0x14, {0x5A, 0x80}, 4}, {0x14, {0x5A}, 2}, {0x0C, {0x1A}, 0}, {0x03, {0x02}, 2}};
  for (const Case& c : records) {
    auto history = sensorWithReply(c.pid, c.data)->valueHistory();
    ASSERT_TRUE(history);
    const SensorHistoryRecord& record = history->back();
    ASSERT_EQ(record.count(), c.entries) << c.pid;
    for (std::size_t i = 0; i < record.count(); ++i) EXPECT_EQ(record.keyAt(i), kSensorHistoryKeys[i]);
  }
  auto fuelSystem = sensorWithReply(0x03, Bytes{0x02})->valueHistory()->back();
  EXPECT_EQ(std::get<std::string>(fuelSystem.valueAt(0)), "Closed Loop");
  EXPECT_EQ(fuelSystem.floatValueForKey("measurement1Metric"), 0.0f);  // a text reads as 0
}

TEST(Sensor, TroubleCodesForResponse) {
  struct Case {
    OptionalBytes data;
    std::optional<TroubleCodeList> codes;
  };
  const Case cases[] = {
      {Bytes{0x01, 0x33, 0x00, 0x00, 0x00, 0x00}, TroubleCodeList{"P0133", "P0000", "P0000"}},
      {Bytes{0x03, 0x01}, TroubleCodeList{"P0301"}},
      {Bytes{0x41, 0x23}, TroubleCodeList{"C0123"}},
      {Bytes{0x81, 0x00}, TroubleCodeList{"B0100"}},
      {Bytes{0xC1, 0x05}, TroubleCodeList{"U0105"}},
      {Bytes{0x3F, 0xFF}, TroubleCodeList{"P3FFF"}},
      {Bytes{0x01, 0x33, 0x02, 0x44, 0x07}, TroubleCodeList{"P0133", "P0244"}},
      {Bytes{0x01, 0x33, 0x01, 0x33}, TroubleCodeList{"P0133", "P0133"}},
      {Bytes{0x01}, std::nullopt},
      {Bytes{}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ScanToolResponse reply;
    reply.setMode(0x43);
    reply.setData(c.data);
    EXPECT_EQ(Sensor::troubleCodesForResponse(reply), c.codes) << (c.data ? hexString(*c.data) : "none");
  }

  LogCapture log;
  ScanToolResponse oneByte;
  oneByte.setData(Bytes{0x01});
  Sensor::troubleCodesForResponse(oneByte);
  ScanToolResponse noData;
  Sensor::troubleCodesForResponse(noData);
  EXPECT_EQ(log.count("[DEBUG]"), 2u);
  EXPECT_TRUE(log.contains("): dataLength = 1"));
  EXPECT_TRUE(log.contains("is NULL or dataLength is not a multiple of 2 (1)"));
  EXPECT_TRUE(log.contains("): data (0x00000000) is NULL or dataLength is not a multiple of 2 (0)"));
}

TEST(SensorJson, MeasurementsOfOtherRepliesAreEmpty) {
  ScanToolResponse codes;
  codes.setMode(0x43);
  codes.setData(Bytes{0x01, 0x33});
  EXPECT_EQ(measurementsJson(codes, true).dump(), "[]");
  EXPECT_EQ(measurementsJson(*serviceOneReply(0x4F, Bytes{0x00}), true).dump(), "[]");
  nlohmann::ordered_json object;
  addMonitorStatusJson(object, *serviceOneReply(0x05, Bytes{0x83, 0, 0, 0}));
  EXPECT_TRUE(object.is_null());
}

// One measurement as the rows, the gauge and the JSON read it: measurement 2 only of a
// multi-value sensor, a text for a text-valued PID, the unit system's bounds.
TEST(SensorMeasurement, EachMeasurementInEachUnitSystem) {
  auto coolant = sensorWithReply(0x05, Bytes{0x7B});
  auto oxygen = sensorWithReply(0x14, Bytes{0x9C, 0x47});
  auto fuelSystem = sensorWithReply(0x03, Bytes{0x02});
  struct Case {
    const char* what;
    SensorMeasurement measurement;
    std::string name;
    SensorValue reading;
    std::string text;
    OptionalText unit;
    std::int32_t min, max;
  };
  const Case cases[] = {
      {"coolant", {*coolant, false, true}, "Engine Coolant Temperature", 83.0f, "83", kDegreesC, -40, 215},
      {"coolant imperial", {*coolant, false, false}, "Engine Coolant Temperature", 181.4f, "181", kDegreesF, -40, 419},
      {"a single value has no measurement 2", {*coolant, true, true}, "Engine Coolant Temperature", 83.0f, "83",
       kDegreesC, -40, 215},
      {"oxygen sensor's fuel trim", {*oxygen, true, true}, "Short Term Fuel Trim: Bank 1, Sensor 1", -44.5284f, "-44",
       "%", 0, 100},
      {"fuel system", {*fuelSystem, false, true}, "Fuel System Status", std::string("Closed Loop"), "Closed Loop",
       std::nullopt, kSensorNoRange, kSensorNoRange},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.measurement.hasReply()) << c.what;
    EXPECT_EQ(c.measurement.name(), c.name) << c.what;
    EXPECT_EQ(c.measurement.reading(), c.reading) << c.what;
    EXPECT_EQ(c.measurement.valueText(), c.text) << c.what;
    EXPECT_EQ(c.measurement.unitText(), c.unit) << c.what;
    EXPECT_EQ(c.measurement.minBound(), c.min) << c.what;
    EXPECT_EQ(c.measurement.maxBound(), c.max) << c.what;
    EXPECT_EQ(c.measurement.hasRange(), c.min != kSensorNoRange) << c.what;
  }
  EXPECT_EQ(SensorMeasurement(*fuelSystem, false, true).value(), 0.0f) << "a text is no number";

  auto rpm = Sensor::sensorForPID(0x0C);
  SensorMeasurement unanswered(*rpm, false, true);
  EXPECT_FALSE(unanswered.hasReply());
  EXPECT_FALSE(hasValue(unanswered.reading()));
  EXPECT_EQ(unanswered.value(), 0.0f);
}
