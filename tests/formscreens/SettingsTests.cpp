// The scanner settings: the values shown, the switches stored at once, address and
// port stored on leaving, and the port's done key.
#include "app/SettingsManager.h"
#include "screens/carlist/RootViewController.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/Controls.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/settings/ScanToolSettingsController.h"
#include "screens/settings/SwitchCellView.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "tests/formscreens/ScreenTest.h"
#include "tests/support/ui/UiTestSupport.h"

class ScannerSettings : public ScreenTest {
 protected:
  ScanToolSettingsController* open() {
    root().pushScanToolSettingsView();
    uitest::waitUntil([&] { return top<ScanToolSettingsController>() != nullptr; });
    return top<ScanToolSettingsController>();
  }
  void leave() {
    ASSERT_TRUE(navigation().popScreen(false));
    uitest::pumpEvents();
  }
  SettingsManager& settings = SettingsManager::defaultManager();
};

TEST_F(ScannerSettings, ShowsTheAddressAndThePortAsAPlainNumber) {
  settings.setScanToolIPAddress("192.168.0.10");
  settings.setScanToolPortNumber(35000);
  auto* screen = open();
  EXPECT_EQ(screen->title(), "ScanTool Settings");
  EXPECT_EQ(rows(screen->tableView(), 0), 4);
  EXPECT_EQ(screen->ipAddressCell()->textField()->text(), "192.168.0.10");
  EXPECT_EQ(screen->portCell()->textField()->text(), "35000");
  EXPECT_FALSE(screen->metricSwitchCell()->switchControl()->isOn());
}

TEST_F(ScannerSettings, SwitchesAreStoredAtOnce) {
  auto* screen = open();
  screen->metricSwitchCell()->switchControl()->click();
  EXPECT_TRUE(settings.useMetric());
  screen->loggingEnabledCell()->switchControl()->click();
  EXPECT_TRUE(settings.debugLoggingEnabled());
  screen->metricSwitchCell()->switchControl()->click();
  EXPECT_FALSE(settings.useMetric());
}

TEST_F(ScannerSettings, AddressAndPortAreStoredWhenLeaving) {
  const std::tuple<const char*, const char*, long long> cases[] = {
      {"10.0.0.1", "35000", 35000}, {"", "", 0}, {"not an address", "12ab", 12}, {"::1", "99999", 99999},
  };
  for (const auto& [address, port, stored] : cases) {
    SCOPED_TRACE(port);
    auto* screen = open();
    long long before = settings.scanToolPortNumber();
    screen->ipAddressCell()->textField()->setText(address);
    screen->portCell()->textField()->setText(port);
    EXPECT_EQ(settings.scanToolPortNumber(), before) << "stored only when leaving";
    leave();
    EXPECT_EQ(settings.scanToolIPAddress().value_or(""), address);
    EXPECT_EQ(settings.scanToolPortNumber(), stored);
  }
}

TEST_F(ScannerSettings, ThePortFieldTakesDigitsOnly) {
  auto* screen = open();
  type(screen->portCell()->textField(), "3a5-0");
  EXPECT_EQ(screen->portCell()->textField()->text(), "350");
}

TEST_F(ScannerSettings, TheDoneKeyShowsOnlyWhileThePortIsEdited) {
  auto* screen = open();
  screen->ipAddressCell()->textField()->setFocus();
  uitest::pumpEvents();
  EXPECT_EQ(screen->doneKey()->button(), nullptr);
  screen->portCell()->textField()->setFocus();
  uitest::pumpEvents();
  ASSERT_NE(screen->doneKey()->button(), nullptr);
  screen->doneKey()->button()->click();
  uitest::pumpEvents();
  EXPECT_EQ(screen->doneKey()->button(), nullptr);
  EXPECT_FALSE(screen->portCell()->textField()->hasFocus());
}
