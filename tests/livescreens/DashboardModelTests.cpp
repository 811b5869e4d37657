// The dashboard's non-visual pieces: row keys and kinds, fuel economy, the lamp rules,
// and where values land on the row gauge and charts.
#include <gtest/gtest.h>

#include "screens/dashboard/CheckEngineLamp.h"
#include "screens/dashboard/DashboardRows.h"
#include "screens/dashboard/FuelEconomy.h"
#include "screens/live/ChartGeometry.h"
#include "sensors/SensorMeasurement.h"
#include "tests/livescreens/Replies.h"

TEST(DashboardRowsTest, OneRowPerMeasurementInSupportedOrder) {
  DashboardRows rows = DashboardRows::forSupportedPIDs({0x00, 0x01, 0x04, 0x0C, 0x0D, 0x14});
  EXPECT_EQ(rows.keys, (std::vector<std::string>{"00-1", "01-1", "04-1", "0C-1", "0D-1", "14-1", "14-2"}));
  for (std::size_t index = 0; index < rows.keys.size(); ++index) {
    const SensorTableViewDescriptor* row = rows.find(rows.keys[index]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->tableViewRow, index);
    EXPECT_EQ(row->isMeasurement2(), rows.keys[index] == "14-2");
  }
  EXPECT_EQ(rows.find("14-1")->sensor, rows.find("14-2")->sensor);  // one sensor, two rows
}

TEST(DashboardRowsTest, KindsAndHeights) {
  DashboardRows rows = DashboardRows::forSupportedPIDs({0x00, 0x01, 0x03, 0x0C, 0x20, 0x41, 0x50});
  struct Case {
    const char* key;
    DashboardRowKind kind;
    double height;
  };
  for (const Case& c : {Case{"00-1", DashboardRowKind::Supported, 44}, Case{"01-1", DashboardRowKind::Supported, 44},
                        Case{"03-1", DashboardRowKind::AlphaValue, 44}, Case{"0C-1", DashboardRowKind::SensorGraph, 130},
                        Case{"20-1", DashboardRowKind::Supported, 44}, Case{"41-1", DashboardRowKind::Supported, 44},
                        Case{"50-1", DashboardRowKind::Hidden, 0}}) {
    const SensorTableViewDescriptor* row = rows.find(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(rowKindFor(*row), c.kind) << c.key;
    EXPECT_EQ(rowHeightFor(rowKindFor(*row)), c.height) << c.key;
  }
  EXPECT_EQ(rows.find("50-1")->sensor, nullptr);  // above the table: a row without sensor
}

TEST(FuelEconomyTest, SpeedBeforeAirFlowAddsNothing) {
  FuelEconomy economy;
  EXPECT_FALSE(economy.updateSpeed(100));
  EXPECT_EQ(economy.sampleCount(), 0u);
  ASSERT_TRUE(economy.updateAirFlow(10));
  EXPECT_EQ(economy.sampleCount(), 1u);
  EXPECT_NEAR(economy.mean(), 71.07, 0.005);
}

TEST(FuelEconomyTest, SpeedIsCappedAndAirFlowHasAFloor) {
  EXPECT_DOUBLE_EQ(FuelEconomy::milesPerGallon(300, 10), FuelEconomy::milesPerGallon(255, 10));
  EXPECT_DOUBLE_EQ(FuelEconomy::milesPerGallon(-5, 10), 0);
  EXPECT_DOUBLE_EQ(FuelEconomy::milesPerGallon(100, 0), FuelEconomy::milesPerGallon(100, 0.1));
  EXPECT_DOUBLE_EQ(FuelEconomy::milesPerGallon(100, -3), FuelEconomy::milesPerGallon(100, 0.1));
}

TEST(FuelEconomyTest, ListIsTrimmedBy511At2048) {
  FuelEconomy economy;
  economy.updateSpeed(50);
  for (int i = 0; i < 2047; ++i) economy.updateAirFlow(5);
  EXPECT_EQ(economy.sampleCount(), 2047u);
  economy.updateAirFlow(5);
  EXPECT_EQ(economy.sampleCount(), 1537u);
}

TEST(FuelEconomyTest, ResetKeepsTheLastValues) {
  FuelEconomy economy;
  economy.updateSpeed(80);
  economy.updateAirFlow(8);
  economy.reset();
  EXPECT_EQ(economy.mean(), 0);
  EXPECT_EQ(economy.sampleCount(), 0u);
  EXPECT_EQ(economy.currentSpeed(), 80);
  EXPECT_TRUE(economy.updateSpeed(80));  // no need to wait for a new air flow
}

TEST(CheckEngineLampTest, LitLampAsksForStoredCodes) {
  CheckEngineLamp lamp;
  auto status = sensorWithReplies(0x01, {{0x82, 0x07, 0x65, 0x00}});  // lamp on, two codes
  EXPECT_TRUE(lamp.milStatusReceived(*status));
  EXPECT_TRUE(lamp.active());
  EXPECT_FALSE(lamp.milStatusReceived(*sensorWithReplies(0x0C, {{0x10, 0x00}})));  // other PIDs count for nothing
  EXPECT_TRUE(lamp.active());
}

TEST(CheckEngineLampTest, PendingCodesKeepTheLampOn) {
  CheckEngineLamp lamp;
  lamp.storedCodesReceived({"P0301"});
  lamp.pendingCodesReceived({"P0420"});
  EXPECT_TRUE(lamp.active());
  auto lampOff = sensorWithReplies(0x01, {{0x00, 0x07, 0x65, 0x00}});
  EXPECT_FALSE(lamp.milStatusReceived(*lampOff));
  EXPECT_TRUE(lamp.active());
  EXPECT_FALSE(lamp.currentTroubleCodes());  // the stored list is dropped all the same

  lamp.pendingCodesReceived({});
  EXPECT_FALSE(lamp.pendingTroubleCodes());
  lamp.milStatusReceived(*lampOff);
  EXPECT_FALSE(lamp.active());
}

TEST(CheckEngineLampTest, ClearedDropsBothLists) {
  CheckEngineLamp lamp;
  lamp.storedCodesReceived({"P0301"});
  lamp.pendingCodesReceived({"P0420"});
  lamp.cleared();
  EXPECT_FALSE(lamp.active());
  EXPECT_FALSE(lamp.currentTroubleCodes());
  EXPECT_FALSE(lamp.pendingTroubleCodes());
}

TEST(ChartGeometryTest, GaugePositions) {
  QRectF rowGauge(85, 25, 160, 20);
  EXPECT_DOUBLE_EQ(gaugeXForValue(4096, rowGauge, 0, 16384), 125);
  EXPECT_NEAR(gaugeXForValue(0, rowGauge, -40, 215), 110.098, 0.001);
  EXPECT_DOUBLE_EQ(gaugeXForValue(-40, rowGauge, -40, 215), 85);
  EXPECT_DOUBLE_EQ(gaugeXForValue(215, rowGauge, -40, 215), 245);
  EXPECT_DOUBLE_EQ(gaugeXForValue(32768, rowGauge, 0, 16384), 405);  // not limited: the clip cuts it
}

TEST(ChartGeometryTest, HeightsUseTheAbsoluteValue) {
  QRectF chart(50, 96, 230, 30);
  EXPECT_DOUBLE_EQ(chartYForValue(0, chart, 130, -100, 100), 130);
  EXPECT_DOUBLE_EQ(chartYForValue(-50, chart, 130, -100, 100), chartYForValue(50, chart, 130, -100, 100));
  EXPECT_DOUBLE_EQ(chartYForValue(50, chart, 130, -100, 100), 130 - 30 * 0.25);
  EXPECT_DOUBLE_EQ(chartYForValue(-20, chart, 130, -40, -10), 130 - 30 * 2.0);  // a range below zero spans |max|
}

TEST(ChartGeometryTest, ThirtyTwoRecordsGiveThirtyTwoPointsNewestFirst) {
  std::vector<std::vector<std::uint8_t>> data;
  for (int i = 0; i < 40; ++i) data.push_back({static_cast<std::uint8_t>(40 + i)});
  auto coolant = sensorWithReplies(0x05, data);
  SensorMeasurement measurement(*coolant, false, true);
  ChartLayout layout{QRectF(50, 96, 230, 30), 130, 280, 230.0 / 32};
  std::vector<QPointF> points = chartPoints(*coolant, measurement, layout);
  ASSERT_EQ(points.size(), 32u);
  EXPECT_DOUBLE_EQ(points.front().x(), 280);
  EXPECT_DOUBLE_EQ(points.back().x(), 57.1875);
  EXPECT_DOUBLE_EQ(points.front().y(), chartYForValue(39, layout.rect, 130, -40, 215));  // the newest value
}

TEST(ChartGeometryTest, NoRangeOrNoHistoryGivesNoPoints) {
  ChartLayout layout{QRectF(50, 96, 230, 30), 130, 280, 230.0 / 32};
  auto rpm = sensorFor(0x0C);
  EXPECT_TRUE(chartPoints(*rpm, SensorMeasurement(*rpm, false, true), layout).empty());
  auto status = sensorWithReplies(0x03, {{0x02, 0x00}});  // fuel system: a text, no range
  SensorMeasurement measurement(*status, false, true);
  EXPECT_FALSE(measurement.hasRange());
  EXPECT_EQ(measurement.maxValue(), 2147483648.0f);
  EXPECT_TRUE(chartPoints(*status, measurement, layout).empty());
}
