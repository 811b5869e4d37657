// The scanner settings: the values shown, the switches stored at once, address and
// port stored on leaving, and the port's done key; the serial connection's rows.
#include <algorithm>

#include "app/SettingsManager.h"
#include "screens/carlist/RootViewController.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/SegmentedControl.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/kit/ToggleSwitch.h"
#include "screens/live/NightMode.h"
#include "screens/settings/ChoiceListController.h"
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
  EXPECT_EQ(rows(screen->tableView(), 0), 9);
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

// Off until chosen; the choice is stored and shown at once.
TEST_F(ScannerSettings, NightModeIsChosenFromItsList) {
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");  // no desktop to follow
  auto* screen = open();
  const std::vector<ScanToolSettingsController::Row> formRows = screen->formRows();
  const auto row = static_cast<int>(std::find(formRows.begin(), formRows.end(), ScanToolSettingsController::NightModeRow) -
                                    formRows.begin());
  ASSERT_LT(row, static_cast<int>(formRows.size()));
  EXPECT_EQ(screen->tableView()->cellForRow({0, row}), screen->nightModeCell());
  EXPECT_EQ(screen->nightModeCell()->detailTextLabel()->text(), "Off");
  for (const auto& [choice, title, stored, night] :
       {std::tuple{1, "On", kNightModeOn, true}, std::tuple{2, "Follow Desktop", kNightModeFollowDesktop, false},
        std::tuple{0, "Off", kNightModeOff, false}}) {
    SCOPED_TRACE(title);
    ASSERT_TRUE(uitest::clickRow(screen->tableView(), {0, row}));
    ASSERT_TRUE(uitest::waitUntil([&] { return top<ChoiceListController>() != nullptr; }));
    auto* chooser = top<ChoiceListController>();
    EXPECT_EQ(chooser->title(), "Night Mode");
    QStringList choices;
    for (int index = 0; index < rows(chooser->tableView(), 0); ++index)
      choices << chooser->tableView()->cellForRow({0, index})->textLabel()->text();
    EXPECT_EQ(choices, QStringList({"Off", "On", "Follow Desktop"}));
    ASSERT_TRUE(uitest::clickRow(chooser->tableView(), {0, choice}));
    ASSERT_TRUE(uitest::waitUntil([&] { return top<ScanToolSettingsController>() == screen; }));
    EXPECT_EQ(settings.nightMode(), stored);
    EXPECT_EQ(screen->nightModeCell()->detailTextLabel()->text(), title);
    // No desktop to follow: the day.
    EXPECT_EQ(NightMode::instance().isNight(), night);
  }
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
  EXPECT_EQ(controlsUnder(screen->doneKey()->button()), QStringList()) << "the key covers another control";
  screen->doneKey()->button()->click();
  uitest::pumpEvents();
  EXPECT_EQ(screen->doneKey()->button(), nullptr);
  EXPECT_FALSE(screen->portCell()->textField()->hasFocus());
}

TEST_F(ScannerSettings, FastPollingIsAFifthRowStoredAtOnce) {
  auto* screen = open();
  EXPECT_EQ(screen->tableView()->cellForRow({0, 4}), screen->fastPollingCell());
  EXPECT_EQ(screen->fastPollingCell()->textLabel()->text(), "Fast Polling");
  EXPECT_FALSE(screen->fastPollingCell()->switchControl()->isOn());
  screen->fastPollingCell()->switchControl()->click();
  EXPECT_TRUE(settings.fastPolling());
  screen->fastPollingCell()->switchControl()->click();
  EXPECT_FALSE(settings.fastPolling());
}

TEST_F(ScannerSettings, ShowAllParametersIsTheSeventhRowStoredAtOnce) {
  auto* screen = open();
  EXPECT_EQ(screen->tableView()->cellForRow({0, 6}), screen->showAllParametersCell());
  EXPECT_EQ(screen->showAllParametersCell()->textLabel()->text(), "Show All Parameters");
  EXPECT_FALSE(screen->showAllParametersCell()->switchControl()->isOn());
  screen->showAllParametersCell()->switchControl()->click();
  EXPECT_TRUE(settings.showAllParameters());
  screen->showAllParametersCell()->switchControl()->click();
  EXPECT_FALSE(settings.showAllParameters());
}

// The on-screen keyboard is chosen before the window exists: the switch says so.
TEST_F(ScannerSettings, TouchModeIsTheLastRowStoredForTheNextStart) {
  auto* screen = open();
  EXPECT_EQ(screen->tableView()->cellForRow({0, 8}), screen->touchModeCell());
  EXPECT_EQ(screen->touchModeCell()->textLabel()->text(), "Touch Mode");
  EXPECT_FALSE(screen->touchModeCell()->switchControl()->isOn());
  for (bool on : {true, false}) {
    screen->touchModeCell()->switchControl()->click();
    EXPECT_EQ(settings.touchMode(), on);
    EXPECT_EQ(alertTitle(), "Touch Mode");
    EXPECT_NE(alertMessage().indexOf("next start"), -1) << alertMessage().toStdString();
    pressAlert("Dismiss");
  }
}

// One row, two settings: imperial gallons with imperial units, km/L with metric ones.
TEST_F(ScannerSettings, TheFuelEconomyRowFollowsTheUnits) {
  auto* screen = open();
  SwitchCellView* row = screen->fuelEconomyUnitCell();
  EXPECT_EQ(screen->tableView()->cellForRow({0, 5}), row);
  EXPECT_EQ(row->textLabel()->text(), "Imperial Gallons");
  row->switchControl()->click();
  EXPECT_TRUE(settings.fuelEconomyInImperialGallons());
  EXPECT_FALSE(settings.fuelEconomyInKilometresPerLitre());

  screen->metricSwitchCell()->switchControl()->click();
  EXPECT_EQ(row->textLabel()->text(), "Fuel Economy in km/L");
  EXPECT_FALSE(row->switchControl()->isOn()) << "the metric setting, still off";
  row->switchControl()->click();
  EXPECT_TRUE(settings.fuelEconomyInKilometresPerLitre());
  EXPECT_TRUE(settings.fuelEconomyInImperialGallons()) << "the other system's choice is kept";

  screen->metricSwitchCell()->switchControl()->click();
  EXPECT_EQ(row->textLabel()->text(), "Imperial Gallons");
  EXPECT_TRUE(row->switchControl()->isOn());
}

namespace {
std::vector<SerialDevice> twoAdapters() {
  return {{"/dev/rfcomm0", {}, "", "", "", "", ""},
          {"/dev/ttyUSB0", {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0"}, "0403", "6001", "FTDI",
           "FT232R USB UART", "ftdi_sio"}};
}
}  // namespace

class SerialSettings : public ScannerSettings {
 protected:
  ScanToolSettingsController* openWith(std::vector<SerialDevice> devices) {
    navigation().pushScreen(new ScanToolSettingsController([devices] { return devices; }), false);
    uitest::pumpEvents();
    return top<ScanToolSettingsController>();
  }
  static bool pickConnection(ScanToolSettingsController* screen, const QString& segment) {
    return uitest::clickButton(screen->connectionControl(), segment);
  }
};

TEST_F(SerialSettings, TheSegmentSwitchesTheRowsShown) {
  window();
  auto* screen = openWith(twoAdapters());
  TableView* table = screen->tableView();
  EXPECT_EQ(screen->connectionControl()->selectedSegment(), ScanToolSettingsController::WifiConnection);
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(table->cellForRow({0, 0}), screen->ipAddressCell());

  ASSERT_TRUE(pickConnection(screen, "USB/Bluetooth"));
  uitest::pumpEvents();
  EXPECT_EQ(settings.scanToolConnection(), kScanToolConnectionWifi) << "stored only when leaving";
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->cellForRow({0, 0}), screen->serialDeviceCell());
  EXPECT_EQ(table->cellForRow({0, 1}), screen->baudRateCell());
  EXPECT_EQ(table->cellForRow({0, 4}), screen->fastPollingCell());
  EXPECT_EQ(screen->baudRateCell()->detailTextLabel()->text(), "38400");
  EXPECT_EQ(rows(table, 1), 2);
  EXPECT_EQ(table->cellForRow({1, 1})->detailTextLabel()->text(), "FT232R USB UART, FTDI (ftdi_sio)");
  EXPECT_FALSE(uitest::visibleTexts(screen).contains("IP Address"));

  ASSERT_TRUE(pickConnection(screen, "Wi-Fi"));
  uitest::pumpEvents();
  EXPECT_EQ(table->cellForRow({0, 1}), screen->portCell());
  EXPECT_FALSE(uitest::visibleTexts(screen).contains("Baud Rate"));
  ASSERT_TRUE(pickConnection(screen, "USB/Bluetooth"));
  leave();
  EXPECT_EQ(settings.scanToolConnection(), kScanToolConnectionSerial);
  EXPECT_EQ(openWith({})->connectionControl()->selectedSegment(), ScanToolSettingsController::SerialConnection);
}

TEST_F(SerialSettings, DeviceAndBaudRateAreStoredWhenLeaving) {
  settings.setScanToolConnection(kScanToolConnectionSerial);
  settings.setScanToolSerialDevice("/dev/ttyUSB0");
  window();
  auto* screen = openWith(twoAdapters());
  TableView* table = screen->tableView();
  EXPECT_EQ(screen->serialDeviceCell()->textField()->text(), "/dev/ttyUSB0");
  EXPECT_EQ(table->cellForRow({1, 1})->accessory(), Accessory::Checkmark);

  ASSERT_TRUE(uitest::clickRow(table, {1, 0}));  // the adapter list fills the field
  EXPECT_EQ(screen->serialDeviceCell()->textField()->text(), "/dev/rfcomm0");
  EXPECT_EQ(table->cellForRow({1, 0})->accessory(), Accessory::Checkmark);
  EXPECT_EQ(table->cellForRow({1, 1})->accessory(), Accessory::None);

  ASSERT_TRUE(uitest::clickRow(table, {0, 1}));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<ChoiceListController>() != nullptr; }));
  auto* chooser = top<ChoiceListController>();
  EXPECT_EQ(chooser->title(), "Baud Rate");
  QStringList choices;
  for (int row = 0; row < rows(chooser->tableView(), 0); ++row)
    choices << chooser->tableView()->cellForRow({0, row})->textLabel()->text();
  EXPECT_EQ(choices, QStringList({"auto", "9600", "38400", "57600", "115200", "230400", "500000"}));
  EXPECT_EQ(chooser->tableView()->cellForRow({0, 2})->accessory(), Accessory::Checkmark);
  ASSERT_TRUE(uitest::clickRow(chooser->tableView(), {0, 4}));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<ScanToolSettingsController>() == screen; }));
  EXPECT_EQ(screen->baudRateCell()->detailTextLabel()->text(), "115200");

  // Typed by hand, and cleared: stored as typed (without surrounding spaces), or none.
  const std::tuple<const char*, std::optional<std::string>> typed[] = {
      {" /dev/serial/by-id/usb-x ", "/dev/serial/by-id/usb-x"}, {"", std::nullopt}};
  for (const auto& [text, stored] : typed) {
    SCOPED_TRACE(text);
    screen->serialDeviceCell()->textField()->setText(text);
    leave();
    EXPECT_EQ(settings.scanToolSerialDevice(), stored);
    EXPECT_EQ(settings.scanToolBaudRate(), 115200);
    EXPECT_EQ(settings.scanToolConnection(), kScanToolConnectionSerial);
    screen = openWith({});
  }
}

TEST_F(SerialSettings, WithoutAdaptersTheListSaysSo) {
  settings.setScanToolConnection(kScanToolConnectionSerial);
  window();
  auto* screen = openWith({});
  ASSERT_EQ(rows(screen->tableView(), 1), 1);
  EXPECT_EQ(screen->tableView()->cellForRow({1, 0})->textLabel()->text(), "No adapters found");
  uitest::clickRow(screen->tableView(), {1, 0});
  EXPECT_EQ(screen->serialDeviceCell()->textField()->text(), "");
}
