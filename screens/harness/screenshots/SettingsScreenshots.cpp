// The scanner settings with the default values, over a USB cable with made-up adapters,
// and the baud rate list, for the screenshot harness.
#include <QScrollBar>
#include <QTimer>

#include "app/SettingsManager.h"
#include "screens/carlist/RootViewController.h"
#include "screens/harness/screenshots/ScreenshotSandbox.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/harness/screenshots/ScreenshotRegistry.h"
#include "screens/settings/ScanToolSettingsController.h"

namespace {

// Never this machine's own devices: the pictures stay the same everywhere.
std::vector<SerialDevice> madeUpAdapters() {
  return {{"/dev/rfcomm0", {}, "", "", "", "", ""},
          {"/dev/ttyACM0", {"/dev/serial/by-id/usb-ELM327_USB_Cable-if00"}, "1234", "5678", "", "ELM327 USB Cable",
           "cdc_acm"},
          {"/dev/ttyUSB0", {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}, "0403", "6001",
           "FTDI", "FT232R USB UART", "ftdi_sio"},
          {"/dev/ttyUSB1", {"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"}, "1a86", "7523", "QinHeng",
           "USB Serial", "ch341"}};
}

std::unique_ptr<QWidget> windowWithSettings(ScanToolSettingsController** settingsScreen) {
  auto window = screenshotWindow(new RootViewController);
  *settingsScreen = new ScanToolSettingsController(madeUpAdapters);
  static_cast<AppWindow*>(window.get())->navigationController()->pushScreen(*settingsScreen, false);
  return window;
}

void useSerialAdapter() {
  auto& settings = SettingsManager::defaultManager();
  settings.setScanToolConnection(kScanToolConnectionSerial);
  settings.setScanToolSerialDevice("/dev/ttyUSB0");
}

}  // namespace

DRIVANTA_SCREENSHOT("settings", [] {
  useFreshScreenshotHome();
  ScanToolSettingsController* settingsScreen = nullptr;
  return windowWithSettings(&settingsScreen);
});

DRIVANTA_SCREENSHOT("settings-serial", [] {
  useFreshScreenshotHome();
  useSerialAdapter();
  ScanToolSettingsController* settingsScreen = nullptr;
  return windowWithSettings(&settingsScreen);
});

// Scrolled to the end: the form is taller than the window over a serial line.
DRIVANTA_SCREENSHOT("settings-serial-adapters", [] {
  useFreshScreenshotHome();
  useSerialAdapter();
  ScanToolSettingsController* settingsScreen = nullptr;
  auto window = windowWithSettings(&settingsScreen);
  // Once the window has laid the rows out.
  TableView* table = settingsScreen->tableView();
  QTimer::singleShot(0, table, [table] { table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum()); });
  return window;
});

DRIVANTA_SCREENSHOT("settings-baudrate", [] {
  useFreshScreenshotHome();
  useSerialAdapter();
  ScanToolSettingsController* settingsScreen = nullptr;
  auto window = windowWithSettings(&settingsScreen);
  settingsScreen->tableView()->selectRow({ScanToolSettingsController::FormSection, 1}, false);
  settingsScreen->didSelectRow(*settingsScreen->tableView(), {ScanToolSettingsController::FormSection, 1});
  return window;
});
