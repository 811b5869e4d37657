// The kit's sample screen as its screenshot shows it, checked on the pixels that
// matter: the bar, the background, the rows and the overlays.
#include <gtest/gtest.h>

#include "screens/kit/AlertView.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include <QAbstractButton>
#include <QApplication>
#include "screens/kit/NavigationController.h"
#include "screens/harness/sample/KitSampleScreen.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {
struct SampleWindow {
  KitSampleScreen* screen = new KitSampleScreen;
  AppWindow window{screen};
  SampleWindow() {
    window.navigationController()->navigationBar()->setBarStyle(BarStyle::Black);
    window.navigationController()->navigationBar()->setTintColor(unitColor(0.3, 0.3, 0.3));
  }
  QImage render() { return renderForScreenshot(window); }
};

bool near(const QColor& colour, const QColor& expected, int tolerance = 30) {
  return std::abs(colour.red() - expected.red()) <= tolerance && std::abs(colour.green() - expected.green()) <= tolerance &&
         std::abs(colour.blue() - expected.blue()) <= tolerance;
}
}  // namespace

TEST(KitSample, RendersAtScaleTwoWithTheBarTheBackgroundAndTheRows) {
  SampleWindow sample;
  QImage image = sample.render();
  ASSERT_EQ(image.size(), QSize(320, 480) * qApp->devicePixelRatio());
  // The bar: dark grey (tint 0.3), 44 points high; below it the light background.
  EXPECT_TRUE(near(uitest::pixelAt(image, 160, 40), QColor(70, 70, 70), 40)) << uitest::pixelAt(image, 160, 40).name().toStdString();
  EXPECT_GT(uitest::pixelAt(image, 300, 47).lightness(), 180);
  // The first car row is white (the table starts under the 64-point header and the
  // 40-point section header); its name is drawn in black at the left.
  EXPECT_GT(uitest::pixelAt(image, 250, 44 + 64 + 40 + 55).lightness(), 230);
  bool inked = false;
  for (int x = 55; x < 150 && !inked; ++x) inked = uitest::pixelAt(image, x, 44 + 64 + 40 + 22).lightness() < 60;
  EXPECT_TRUE(inked) << "the row's title";
  // The bar's right button reads Edit; the left one Help.
  EXPECT_EQ(sample.window.navigationController()->navigationBar()->rightButton()->text(), "Edit");
  EXPECT_EQ(sample.window.navigationController()->navigationBar()->leftButton()->text(), "Help");
}

TEST(KitSample, AnAlertDimsTheWindowAndDrawsItsPanel) {
  SampleWindow sample;
  QImage before = sample.render();
  showAlert(&sample.window, {"Delete Car?", "Deleting this car will also erase any data", "Cancel", {}, "Delete", {}});
  QImage after = renderForScreenshot(sample.window);
  EXPECT_LT(uitest::pixelAt(after, 160, 470).lightness(), uitest::pixelAt(before, 160, 470).lightness() - 20);
  EXPECT_GT(uitest::pixelAt(after, 160, 240).lightness(), 230) << "the panel in the middle";
}

TEST(KitSample, TheBusyIndicatorCoversTheMiddle) {
  SampleWindow sample;
  sample.window.show();
  sample.screen->hud()->messageLabel()->setText("Creating Cars");
  sample.screen->hud()->show();
  QImage image = sample.render();
  QPoint centre = sample.screen->mapTo(&sample.window, sample.screen->rect().center());
  EXPECT_LT(uitest::pixelAt(image, centre.x() - 80, centre.y() - 55).lightness(), 110);
}

TEST(KitSample, EditModeAddsTheAddRowAndTheDoneButton) {
  SampleWindow sample;
  sample.render();
  ASSERT_TRUE(uitest::clickBarButton(&sample.window, "Edit"));
  EXPECT_EQ(sample.screen->tableView()->numberOfRows(0), 3);
  EXPECT_EQ(sample.window.navigationController()->navigationBar()->rightButton()->text(), "Done");
}
