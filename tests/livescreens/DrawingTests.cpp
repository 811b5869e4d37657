// The sensor row, the bar gauge and the gauge screen's graph, rendered at scale 2 and read
// back at the points that matter.
#include <gtest/gtest.h>

#include "screens/dashboard/SensorDisplayCellView.h"
#include "screens/gauge/RealTimeGauge.h"
#include "screens/gauge/RealTimeLineGraph.h"
#include "tests/livescreens/Replies.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

bool isReddish(const QColor& colour) { return colour.red() > 150 && colour.green() < 110 && colour.blue() < 90; }
bool isWhite(const QColor& colour) { return colour.red() > 245 && colour.green() > 245 && colour.blue() > 245; }
// The blue-grey of the title band and the chart (97, 115, 163) at full strength.
bool isBlueGrey(const QColor& colour) {
  return std::abs(colour.red() - 97) < 25 && std::abs(colour.green() - 115) < 25 && std::abs(colour.blue() - 163) < 25;
}
bool isOrange(const QColor& colour) { return colour.red() > 220 && colour.green() > 70 && colour.green() < 140 && colour.blue() < 60; }

std::unique_ptr<SensorDisplayCellView> rowFor(std::shared_ptr<Sensor> sensor) {
  auto view = std::make_unique<SensorDisplayCellView>();
  view->resize(320, 130);
  view->setSensor(std::move(sensor));
  view->show();
  return view;
}

// The needle's red body: the column of the needle at the middle of its height.
double needleColumn(const QImage& image) {
  double sum = 0;
  int count = 0;
  for (double x = 80; x < 250; x += 0.5) {
    if (isReddish(uitest::pixelAt(image, x, 33))) {
      sum += x;
      ++count;
    }
  }
  return count ? sum / count : -1;
}

std::vector<std::vector<std::uint8_t>> thirtyTwoCoolantValues() {
  std::vector<std::vector<std::uint8_t>> data;
  for (int i = 0; i < 32; ++i) data.push_back({static_cast<std::uint8_t>(100 + i)});
  return data;
}

}  // namespace

TEST(SensorRowDrawingTest, ScaleTwo) { EXPECT_EQ(uitest::grab(rowFor(sensorFor(0x0C)).get()).width(), 640); }

TEST(SensorRowDrawingTest, NeedleForRpm4096SitsAtAQuarter) {
  auto view = rowFor(sensorWithReplies(0x0C, {{0x40, 0x00}}));  // 4096 RPM on 0..16384
  QImage image = uitest::grab(view.get());
  ASSERT_TRUE(view->needlePositionX());
  EXPECT_DOUBLE_EQ(*view->needlePositionX(), 125);
  EXPECT_NEAR(needleColumn(image), 125, 1.0);
}

TEST(SensorRowDrawingTest, NeedleForCoolantZeroOnAShiftedRange) {
  auto view = rowFor(sensorWithReplies(0x05, {{40}}));  // 0 on -40..215
  QImage image = uitest::grab(view.get());
  EXPECT_NEAR(*view->needlePositionX(), 85 + 160 * 40.0 / 255, 0.001);
  EXPECT_NEAR(needleColumn(image), 110.1, 1.0);
}

TEST(SensorRowDrawingTest, NeedleMovesOnlyWhenItsWholePointChanges) {
  std::shared_ptr<Sensor> rpm = sensorWithReplies(0x0C, {{0x40, 0x00}});
  auto view = rowFor(rpm);
  uitest::grab(view.get());
  int glides = view->needleAnimationCount();
  EXPECT_EQ(glides, 1);
  rpm->setCurrentResponse(reply(1, 0x0C, {0x40, 0x04}));  // 4097 RPM: x 125.01
  uitest::grab(view.get());
  EXPECT_EQ(view->needleAnimationCount(), glides);
  rpm->setCurrentResponse(reply(1, 0x0C, {0x80, 0x00}));  // 8192 RPM: x 165
  uitest::grab(view.get());
  EXPECT_EQ(view->needleAnimationCount(), glides + 1);
  EXPECT_DOUBLE_EQ(*view->needlePositionX(), 165);
}

TEST(SensorRowDrawingTest, ChartOfThirtyTwoValues) {
  auto view = rowFor(sensorWithReplies(0x05, thirtyTwoCoolantValues()));
  std::vector<QPointF> points = view->chartPoints();
  ASSERT_EQ(points.size(), 32u);
  EXPECT_DOUBLE_EQ(points.front().x(), 280);
  EXPECT_DOUBLE_EQ(points.back().x(), 57.1875);
  QImage image = uitest::grab(view.get());
  // The end dots in the blue-grey; outside the chart's left end, white.
  EXPECT_TRUE(isBlueGrey(uitest::pixelAt(image, points.front().x() - 0.5, points.front().y() - 0.5)));
  EXPECT_TRUE(isBlueGrey(uitest::pixelAt(image, points.back().x() - 0.5, points.back().y() - 0.5)));
  EXPECT_TRUE(isWhite(uitest::pixelAt(image, 45, 120)));
  // Fill below the line down to the bottom of the gradient, nothing past it.
  EXPECT_FALSE(isWhite(uitest::pixelAt(image, 160, 124)));
  EXPECT_TRUE(isWhite(uitest::pixelAt(image, 160, 129)));
}

TEST(SensorRowDrawingTest, LoadingBeforeTheFirstReply) {
  auto view = rowFor(sensorFor(0x0C));
  QImage image = uitest::grab(view.get());
  EXPECT_EQ(view->needleAnimationCount(), 0);
  EXPECT_DOUBLE_EQ(*view->needlePositionX(), 90);  // at its start
  EXPECT_TRUE(view->chartPoints().empty());
  EXPECT_EQ(view->shownValueText(), "Loading...") << "shown whole, never elided";
  // "Loading..." fills the value box; the unit box stays empty.
  bool textInValueBox = false;
  for (double x = 30; x < 185; x += 1) textInValueBox |= !isWhite(uitest::pixelAt(image, x, 80));
  EXPECT_TRUE(textInValueBox);
  for (double x = 188; x < 250; x += 1) EXPECT_TRUE(isWhite(uitest::pixelAt(image, x, 80))) << x;
  // The title band's gradient is at full strength at the top.
  EXPECT_TRUE(isBlueGrey(uitest::pixelAt(image, 5, 1)));
}

TEST(SensorRowDrawingTest, TextValuedRowShowsNoGauge) {
  auto view = rowFor(sensorWithReplies(0x03, {{0x02, 0x00}}));
  QImage image = uitest::grab(view.get());
  EXPECT_FALSE(view->needlePositionX());
  EXPECT_TRUE(isWhite(uitest::pixelAt(image, 244, 42)));  // where the longest tick would be
}

TEST(SensorRowDrawingTest, BitmapRowsDrawNothing) {
  auto view = rowFor(sensorWithReplies(0x01, {{0x83, 0x07, 0x65, 0x00}}));
  QImage image = uitest::grab(view.get());
  EXPECT_TRUE(isWhite(uitest::pixelAt(image, 5, 1)));
}

TEST(BarGaugeDrawingTest, CoolantZeroFillsFortyOf255) {
  RealTimeGauge gauge;
  gauge.resize(300, 56);
  gauge.setMinRange(-40);
  gauge.setMaxRange(215);
  gauge.setCurrentValue(0);
  gauge.show();
  double end = 300 * 40.0 / 255;
  EXPECT_NEAR(gauge.barEndX(), end, 1e-9);
  QImage image = uitest::grab(&gauge);
  EXPECT_TRUE(isOrange(uitest::pixelAt(image, end - 2, 40)));
  EXPECT_FALSE(isOrange(uitest::pixelAt(image, end + 2, 40)));
  gauge.setCurrentValue(-40);
  EXPECT_NEAR(gauge.barEndX(), 0, 1e-9);
  gauge.setCurrentValue(215);
  EXPECT_NEAR(gauge.barEndX(), 300, 1e-9);
}

TEST(BarGaugeDrawingTest, RpmQuarter) {
  RealTimeGauge gauge;
  gauge.resize(300, 56);
  gauge.setMinRange(0);
  gauge.setMaxRange(16384);
  gauge.setCurrentValue(4096);
  EXPECT_DOUBLE_EQ(gauge.barEndX(), 75);
}

TEST(BarGaugeDrawingTest, ANegativeMinimumShowsWhole) {
  RealTimeGauge gauge;
  gauge.resize(300, 56);
  gauge.setMinRange(-100);
  gauge.setMaxRange(16384);
  EXPECT_EQ(gauge.shownMinLabel(), "-100");
  EXPECT_EQ(gauge.shownMaxLabel(), "16384");
}

TEST(GaugeGraphDrawingTest, ThirtyTwoPointsFromTheRightEdge) {
  RealTimeLineGraph graph;
  graph.resize(300, 162);
  graph.setSensor(sensorWithReplies(0x05, thirtyTwoCoolantValues()));
  graph.show();
  std::vector<QPointF> points = graph.chartPoints();
  ASSERT_EQ(points.size(), 32u);
  double right = graph.chartRect().right();
  EXPECT_DOUBLE_EQ(right - points.front().x(), 7.5);
  EXPECT_DOUBLE_EQ(points.front().x() - points.back().x(), 232.5);
  QImage image = uitest::grab(&graph);
  QColor dot = uitest::pixelAt(image, points.front().x() - 0.5, points.front().y() - 0.5);
  EXPECT_GT(dot.lightness(), 200);  // the white end dot
}

TEST(GaugeGraphDrawingTest, FuelTrimBelowAndAboveZeroAtTheSameHeight) {
  RealTimeLineGraph graph;
  graph.resize(300, 162);
  graph.setSensor(sensorWithReplies(0x06, {{64}, {192}}));  // -50 %, then +50 %
  std::vector<QPointF> points = graph.chartPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].y(), points[1].y(), 0.01);
  QRectF chart = graph.chartRect();
  EXPECT_NEAR(points[0].y(), graph.height() - chart.height() / 4, 0.01);  // a quarter above the bottom
}
