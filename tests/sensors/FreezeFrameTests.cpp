// Freeze frame answers (service 02) read as live data of the same PIDs.
#include <gtest/gtest.h>

#include "sensors/FreezeFrame.h"
#include "sensors/SensorJson.h"
#include "sensors/SupportBitmap.h"

TEST(FreezeFrame, AnswersCodesAndPids) {
  auto code = freezeFrameAnswer({0x42, 0x02, 0x00, 0x03, 0x01});
  ASSERT_TRUE(code);
  EXPECT_EQ(code->pid, 0x02);
  EXPECT_EQ(code->frame, 0x00);
  EXPECT_EQ(freezeFrameTroubleCode(code->data), "P0301");
  EXPECT_EQ(freezeFrameTroubleCode({0x00, 0x00}), std::nullopt) << "no frame stored";
  EXPECT_EQ(freezeFrameTroubleCode({0x03}), std::nullopt);
  EXPECT_FALSE(freezeFrameAnswer({0x42, 0x0C}));
  EXPECT_FALSE(freezeFrameAnswer({0x41, 0x0C, 0x1A, 0xF8}));
  EXPECT_FALSE(freezeFrameAnswer({0x7F, 0x02, 0x12}));

  SupportBitmap first = listedInBitmap({0x7E, 0x1A, 0x80, 0x01}, 0x00);
  EXPECT_EQ(first.listed, (std::vector<std::uint8_t>{0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0F, 0x11}));
  EXPECT_TRUE(first.moreGroups);
  SupportBitmap second = listedInBitmap({0x00, 0x00, 0x00, 0x02}, 0xA0);
  EXPECT_EQ(second.listed, std::vector<std::uint8_t>{0xBF});
  EXPECT_FALSE(second.moreGroups);
}

TEST(FreezeFrame, ValuesReadWithTheLiveDataTable) {
  auto rpm = freezeFrameAnswer({0x42, 0x0C, 0x00, 0x1A, 0xF8});
  ASSERT_TRUE(rpm);
  auto measurements = measurementsJson(*liveDataRecordOf(*rpm), true);
  ASSERT_EQ(measurements.size(), 1u);
  EXPECT_EQ(measurements[0]["name"], "Engine RPM");
  EXPECT_EQ(measurements[0]["value"], 1726);
  auto coolant = measurementsJson(*liveDataRecordOf(*freezeFrameAnswer({0x42, 0x05, 0x00, 0x7B})), false);
  EXPECT_EQ(coolant[0]["unit"], "\u02DA" "F");
}
