// The drawing helper: arcs to points, gradients that pad, text cut in the middle.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "screens/kit/Drawing.h"

namespace {
QImage canvas(QSize size = {100, 100}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}
}  // namespace

TEST(Drawing, ArcToPointRoundsACornerWithTheGivenRadius) {
  QPainterPath path;
  path.moveTo(0, 50);
  drawing::addArcToPoint(path, QPointF(0, 0), QPointF(50, 0), 20);
  // Straight up to the tangent point (0, 20), then a quarter circle to (20, 0).
  EXPECT_NEAR(path.elementAt(1).x, 0, 1e-9);
  EXPECT_NEAR(path.elementAt(1).y, 20, 1e-9);
  QPointF end = path.currentPosition();
  EXPECT_NEAR(end.x(), 20, 1e-6);
  EXPECT_NEAR(end.y(), 0, 1e-6);
  // The arc's middle lies on the circle round (20, 20).
  QPointF middle = path.pointAtPercent(0.8);
  EXPECT_NEAR(std::hypot(middle.x() - 20, middle.y() - 20), 20, 0.5);
}

TEST(Drawing, ArcToPointAlongALineIsALine) {
  QPainterPath path;
  path.moveTo(0, 0);
  drawing::addArcToPoint(path, QPointF(10, 0), QPointF(20, 0), 5);
  EXPECT_EQ(path.currentPosition(), QPointF(10, 0));
}

TEST(Drawing, RoundedRectPathLeavesTheCornersOut) {
  QPainterPath path = drawing::roundedRectPath(QRectF(0, 0, 180, 130), 65);
  EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 180, 130));
  EXPECT_FALSE(path.contains(QPointF(3, 3)));
  EXPECT_TRUE(path.contains(QPointF(90, 65)));
  EXPECT_TRUE(path.contains(QPointF(3, 65)));
}

TEST(Drawing, LinearGradientAlsoPaintsBeforeItsStart) {
  QImage image = canvas();
  QPainter painter(&image);
  painter.fillRect(image.rect(), drawing::linearGradient({50, 40}, {50, 60}, {{0, Qt::red}, {1, Qt::blue}}));
  painter.end();
  EXPECT_EQ(image.pixelColor(50, 5), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(50, 95), QColor(Qt::blue));
}

TEST(Drawing, RadialGradientRunsFromTheStartCircleToTheEndCircle) {
  QImage image = canvas();
  QPainter painter(&image);
  painter.fillRect(image.rect(), drawing::radialGradient({50, 50}, 0, {50, 50}, 40, {{0, Qt::white}, {1, Qt::black}}));
  painter.end();
  EXPECT_GT(image.pixelColor(50, 50).red(), 240);
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black)) << "pads beyond the end circle";
}

TEST(Drawing, TextTooLongForItsRectangleIsCutInTheMiddle) {
  QFont font = boldSystemFont(13);
  QString text = "Calculated engine load value, long form";
  QRectF rect(0, 0, 120, 20);
  QFontMetricsF metrics(font);
  QString shown = metrics.elidedText(text, Qt::ElideMiddle, rect.width());
  EXPECT_TRUE(shown.startsWith("Calc"));
  EXPECT_TRUE(shown.endsWith("form"));
  QImage image = canvas({120, 20});
  QPainter painter(&image);
  drawing::drawText(painter, rect, text, font, Qt::black, Qt::AlignRight | Qt::AlignVCenter);
  painter.end();
  bool inked = false;
  for (int x = 100; x < 120; ++x) inked = inked || image.pixelColor(x, 10).alpha() > 0;
  EXPECT_TRUE(inked) << "right-aligned text reaches the right edge";
}

TEST(Drawing, FontsAreTheApplicationFontInPoints) {
  EXPECT_EQ(systemFont(13).pixelSize(), 13);
  EXPECT_FALSE(systemFont(13).bold());
  EXPECT_TRUE(boldSystemFont(18).bold());
  EXPECT_EQ(unitColor(0.2, 0.2, 0.2), QColor(51, 51, 51));
}
