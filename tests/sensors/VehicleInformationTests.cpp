// Service 09 answers read per unit: VIN, calibration IDs, CVNs, ECU names, supported types.
#include <gtest/gtest.h>

#include "sensors/ReplyFrameAssembly.h"
#include "sensors/VehicleInformation.h"

namespace {

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes message(Bytes head, const std::string& text = "", Bytes tail = {}) {
  Bytes bytes = std::move(head);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

std::vector<UnitMessage> linesOf(const std::vector<std::string>& lines, ReplyBus bus, bool headers) {
  FrameAssembly assembly = assembleReplyLines(lines, bus, headers);
  EXPECT_EQ(assembly.problem, "");
  return assembly.messages;
}

}  // namespace

TEST(VehicleInformation, AnswersOfEachLayout) {
  struct Case {
    const char* what;
    std::vector<UnitMessage> messages;
    std::uint8_t infoType;
    bool can;
    std::vector<UnitInformation> units;
    std::string problemPart;
  };
  const Bytes calibrationA = textBytes(std::string("ENG1234567\0\0\0\0\0\0", 16));
  const Bytes calibrationB = textBytes(std::string("OBD-CAL-0042\0\0\0\0", 16));
  const std::vector<Case> cases = {
      {"CAN VIN, headers off",
       linesOf({"014", "0: 49 02 01 31 47 31", "1: 4A 43 35 34 34 34 52", "2: 37 32 35 32 33 36 37"}, ReplyBus::Can, false),
       kInfoTypeVin, true, {{0, {textBytes("1G1JC5444R7252367")}}}, ""},
      {"CAN VIN, headers on, another unit's message and a response-pending left out",
       linesOf({"7E9 03 7F 09 78", "7E8 10 14 49 02 01 31 47 31", "7E8 21 4A 43 35 34 34 34 52",
                "7E8 22 37 32 35 32 33 36 37", "7E9 06 41 00 98 18 80 01"},
               ReplyBus::Can, true),
       kInfoTypeVin, true, {{0x7E8, {textBytes("1G1JC5444R7252367")}}}, ""},
      {"K-line VIN: five numbered messages, zeros first",
       linesOf({"49 02 01 00 00 00 31", "49 02 02 47 31 4A 43", "49 02 03 35 34 34 34", "49 02 04 52 37 32 35",
                "49 02 05 32 33 36 37"},
               ReplyBus::Legacy, false),
       kInfoTypeVin, false, {{0, {textBytes("1G1JC5444R7252367")}}}, ""},
      {"two CAN units' calibration IDs, one with two",
       {{0x7E8, message({0x49, 0x04, 0x02}, "", message(calibrationA, "", calibrationB))},
        {0x7E9, message({0x49, 0x04, 0x01}, "", calibrationB)}},
       kInfoTypeCalibrationIds, true, {{0x7E8, {calibrationA, calibrationB}}, {0x7E9, {calibrationB}}}, ""},
      {"CAN CVNs, padding after the counted ones left out",
       {{0x7E8, {0x49, 0x06, 0x02, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x55, 0x55}}},
       kInfoTypeCalibrationVerificationNumbers, true, {{0x7E8, {{0x12, 0x34, 0x56, 0x78}, {0x9A, 0xBC, 0xDE, 0xF0}}}},
       ""},
      {"two legacy units not named: their numbers start again",
       {{0, {0x49, 0x06, 0x01, 0x12, 0x34, 0x56, 0x78}}, {0, {0x49, 0x06, 0x01, 0xCA, 0xFE, 0x00, 0x01}}},
       kInfoTypeCalibrationVerificationNumbers, false,
       {{0, {{0x12, 0x34, 0x56, 0x78}}}, {0, {{0xCA, 0xFE, 0x00, 0x01}}}}, ""},
      {"two legacy units named by their headers, messages interleaved",
       {{0x10, {0x49, 0x04, 0x01, 'E', 'N', 'G', '1'}}, {0x18, {0x49, 0x04, 0x01, 'T', 'C', 'M', '9'}},
        {0x10, {0x49, 0x04, 0x02, '2', '3', '4', '5'}}, {0x18, {0x49, 0x04, 0x02, 0, 0, 0, 0}},
        {0x10, {0x49, 0x04, 0x03, '6', '7', 0, 0}}, {0x18, {0x49, 0x04, 0x03, 0, 0, 0, 0}},
        {0x10, {0x49, 0x04, 0x04, 0, 0, 0, 0}}, {0x18, {0x49, 0x04, 0x04, 0, 0, 0, 0}}},
       kInfoTypeCalibrationIds, false,
       {{0x10, {textBytes(std::string("ENG1234567\0\0\0\0\0\0", 16))}}, {0x18, {textBytes(std::string("TCM9\0\0\0\0\0\0\0\0\0\0\0\0", 16))}}},
       ""},
      {"ECU name", {{0x7E8, message({0x49, 0x0A, 0x01}, std::string("ECM\0-EngineControl\0\0", 20))}}, kInfoTypeEcuName, true,
       {{0x7E8, {textBytes(std::string("ECM\0-EngineControl\0\0", 20))}}}, ""},
      {"supported types: a bitmap without a count", {{0x7E8, {0x49, 0x00, 0x54, 0x40, 0x00, 0x00}}}, kInfoTypeSupported,
       true, {{0x7E8, {{0x54, 0x40, 0x00, 0x00}}}}, ""},
      {"a CAN VIN too short", {{0x7E8, message({0x49, 0x02, 0x01}, "1G1JC5444R72")}}, kInfoTypeVin, true, {{0x7E8, {}}},
       "the answer of unit 7E8 was cut short: 1 item announced, 0 there"},
      {"a CAN answer without its count", {{0x7E8, {0x49, 0x06}}}, kInfoTypeCalibrationVerificationNumbers, true,
       {{0x7E8, {}}}, "holds no item count"},
      {"a legacy VIN with a message missing",
       {{0, {0x49, 0x02, 0x01, 0, 0, 0, 0x31}}, {0, {0x49, 0x02, 0x03, 0x35, 0x34, 0x34, 0x34}}}, kInfoTypeVin, false,
       {{0, {}}}, "misses message 2"},
  };
  for (const auto& c : cases) {
    VehicleInformationReading reading = readVehicleInformation(c.messages, c.infoType, c.can);
    ASSERT_EQ(reading.units.size(), c.units.size()) << c.what;
    for (std::size_t i = 0; i < c.units.size(); ++i) {
      EXPECT_EQ(reading.units[i].unit, c.units[i].unit) << c.what;
      EXPECT_EQ(reading.units[i].items, c.units[i].items) << c.what;
    }
    EXPECT_FALSE(reading.refusal) << c.what;
    if (c.problemPart.empty()) EXPECT_EQ(reading.problem, "") << c.what;
    else EXPECT_NE(reading.problem.find(c.problemPart), std::string::npos) << c.what << ": " << reading.problem;
  }
}

TEST(VehicleInformation, ARefusalIsReportedWithItsCode) {
  auto reading = readVehicleInformation({{0x7E8, {0x7F, 0x09, 0x12}}, {0x7E9, {0x7F, 0x09, 0x11}}}, kInfoTypeEcuName, true);
  EXPECT_EQ(reading.refusal, 0x12);
  EXPECT_TRUE(reading.units.empty());
}

TEST(VehicleInformation, ItemsAsText) {
  EXPECT_EQ(informationText(textBytes(std::string("ENG1234567\0\0\0\0\0\0", 16))), "ENG1234567");
  EXPECT_EQ(informationText({'A', 0x01, 'B'}), "A?B");
  EXPECT_EQ(informationHex({0x12, 0xAB, 0x00, 0x0F}), "12AB000F");
  EXPECT_EQ(ecuNameText(textBytes(std::string("ECM\0-EngineControl\0\0", 20))), "ECM-EngineControl");
  EXPECT_EQ(ecuNameText(textBytes(std::string("TCM\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20))), "TCM");
  EXPECT_EQ(supportedInfoTypes({0x54, 0x40, 0x00, 0x00}), (std::vector<std::uint8_t>{0x02, 0x04, 0x06, 0x0A}));
}
