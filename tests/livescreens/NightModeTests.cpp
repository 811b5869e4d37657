// The night look of the live screens: the setting switches it on the dashboard, the gauge and
// the trouble codes; "Follow Desktop" follows the desktop portal's colour scheme, here a fake
// portal on a private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStandardPaths>
#include <fstream>

#include "app/SettingsManager.h"
#include "screens/dashboard/SensorDisplayCell.h"
#include "screens/gauge/RealTimeGaugeViewController.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/live/DesktopColourScheme.h"
#include "screens/live/NightMode.h"
#include "screens/troublecodes/TroubleCodeCell.h"
#include "screens/troublecodes/TroubleCodeViewController.h"
#include "tests/livescreens/LiveScreenHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

void chooseNightMode(const char* mode) {
  SettingsManager::defaultManager().setNightMode(mode);
  NightMode::instance().settingChanged();
  uitest::pumpEvents(20);
}

bool looksDark(const QColor& colour) { return colour.lightness() < 60; }
bool looksLight(const QColor& colour) { return colour.lightness() > 200; }

// A dbus-daemon of the test's own, listening on a socket in `folder`.
class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const std::filesystem::path& folder) : _socket(folder / "bus") {
    const std::filesystem::path config = folder / "session.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << _socket.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                             "</policy></busconfig>\n";
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) return;
    _daemon = std::make_unique<ChildProcess>(program.toStdString(),
                                             std::vector<std::string>{"--config-file=" + config.string(), "--nofork",
                                                                      "--nopidfile"},
                                             folder);
    uitest::waitUntil([&] { return std::filesystem::exists(_socket); }, 5000);
  }
  bool running() const { return _daemon && std::filesystem::exists(_socket); }
  QString address() const { return QStringLiteral("unix:path=") + QString::fromStdString(_socket.string()); }

 private:
  std::filesystem::path _socket;
  std::unique_ptr<ChildProcess> _daemon;
};

// The desktop portal's Settings interface as far as the colour scheme goes; an older portal
// knows Read only, whose answer is wrapped once more.
class FakePortalSettings : public QDBusVirtualObject {
 public:
  uint scheme = 1;
  bool knowsReadOne = true;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QVariantList arguments = message.arguments();
    const bool colourScheme = arguments.size() == 2 && arguments[0].toString() == "org.freedesktop.appearance" &&
                              arguments[1].toString() == "color-scheme";
    QDBusMessage reply;
    if (message.member() == "ReadOne" && knowsReadOne && colourScheme) {
      reply = message.createReply(QVariant::fromValue(QDBusVariant(scheme)));
    } else if (message.member() == "Read" && colourScheme) {
      reply = message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)))));
    } else {
      reply = message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not in this portal"));
    }
    connection.send(reply);
    return true;
  }
};

void announce(const QDBusConnection& portal, const QString& key, uint value) {
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                   QStringLiteral("org.freedesktop.portal.Settings"),
                                                   QStringLiteral("SettingChanged"));
  signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(value));
  portal.send(signal);
}

}  // namespace

TEST(NightModeTest, TheSettingSwitchesTheLiveScreensLook) {
  LiveScreenHarness harness;
  ASSERT_TRUE(harness.showDashboard(nullptr));
  CarDashboardViewController* dashboard = harness.dashboard();
  EXPECT_EQ(SettingsManager::defaultManager().nightMode(), kNightModeOff) << "the daytime look by default";
  auto rpmRow = [&] {
    return qobject_cast<SensorDisplayCell*>(
        dashboard->tableView()->cellForRow({0, static_cast<int>(dashboard->rows().find("0C-1")->tableViewRow)}));
  };
  ASSERT_NE(rpmRow(), nullptr);
  EXPECT_TRUE(looksLight(uitest::pixelAt(uitest::grab(rpmRow()), 5, 60)));
  chooseNightMode(kNightModeOn);
  EXPECT_TRUE(rpmRow()->sensorView()->isNight());
  EXPECT_TRUE(looksDark(uitest::pixelAt(uitest::grab(rpmRow()), 5, 60)));

  dashboard->pushRealTimeGaugeViewForSensor(dashboard->rows().find("0C-1")->sensor, false);
  uitest::pumpEvents(20);
  auto* gauge = qobject_cast<RealTimeGaugeViewController*>(harness.navigation()->topScreen());
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->milImageName(), gauge->milActivated() ? "EngineStylized-ON.png" : "EngineStylizedNight-OFF.png");
  const QPoint panel = gauge->mapTo(harness.window(), QPoint(4, 4));
  EXPECT_TRUE(looksDark(uitest::pixelAt(uitest::grab(harness.window()), panel.x(), panel.y())));
  chooseNightMode(kNightModeOff);
  EXPECT_TRUE(looksLight(uitest::pixelAt(uitest::grab(harness.window()), panel.x(), panel.y())));
  harness.navigation()->popScreen(false);

  chooseNightMode(kNightModeOn);
  dashboard->showTroubleCodeDisplay();
  auto* codes = qobject_cast<TroubleCodeViewController*>(harness.navigation()->topScreen());
  ASSERT_NE(codes, nullptr);
  ASSERT_TRUE(uitest::waitUntil([&] { return codes->tableView()->numberOfSections() > 0; }, 10000));
  auto* code = qobject_cast<TroubleCodeCell*>(codes->tableView()->cellForRow({0, 0}));
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(looksDark(uitest::pixelAt(uitest::grab(code), 4, 4)));
  chooseNightMode(kNightModeOff);
  code = qobject_cast<TroubleCodeCell*>(codes->tableView()->cellForRow({0, 0}));
  EXPECT_TRUE(looksLight(uitest::pixelAt(uitest::grab(code), 4, 4)));
}

TEST(NightModeTest, FollowDesktopFollowsThePortalOnAPrivateSessionBus) {
  TemporaryHome home;
  PrivateSessionBus bus(home.root());
  if (!bus.running()) GTEST_SKIP() << "no dbus-daemon on this machine";
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  QDBusConnection portalSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-portal"));
  ASSERT_TRUE(portalSide.isConnected());
  FakePortalSettings portal;
  ASSERT_TRUE(portalSide.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));

  {
    LogCapture log;
    DesktopColourScheme unanswered;
    unanswered.watch();
    EXPECT_TRUE(uitest::waitUntil([&] { return log.contains("The desktop portal gave no colour scheme"); }));
    EXPECT_EQ(unanswered.scheme(), DesktopColourScheme::Scheme::NoPreference) << "no portal: no preference";
  }
  ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

  for (bool knowsReadOne : {true, false}) {
    SCOPED_TRACE(knowsReadOne ? "ReadOne" : "Read only");
    portal.knowsReadOne = knowsReadOne;
    portal.scheme = 1;
    DesktopColourScheme desktop;
    desktop.watch();
    ASSERT_TRUE(uitest::waitUntil([&] { return desktop.scheme() == DesktopColourScheme::Scheme::Dark; }));
    announce(portalSide, QStringLiteral("color-scheme"), 2);
    EXPECT_TRUE(uitest::waitUntil([&] { return desktop.scheme() == DesktopColourScheme::Scheme::Light; }));
    announce(portalSide, QStringLiteral("accent-color"), 1);  // another setting changes nothing
    announce(portalSide, QStringLiteral("color-scheme"), 7);  // a value the portal does not define
    EXPECT_TRUE(uitest::waitUntil([&] { return desktop.scheme() == DesktopColourScheme::Scheme::NoPreference; }));
  }

  portal.knowsReadOne = true;
  portal.scheme = 1;
  chooseNightMode(kNightModeFollowDesktop);
  EXPECT_TRUE(uitest::waitUntil([] { return NightMode::instance().isNight(); })) << "the desktop prefers dark";
  announce(portalSide, QStringLiteral("color-scheme"), 0);
  EXPECT_TRUE(uitest::waitUntil([] { return !NightMode::instance().isNight(); })) << "no preference is the day";
  announce(portalSide, QStringLiteral("color-scheme"), 1);
  EXPECT_TRUE(uitest::waitUntil([] { return NightMode::instance().isNight(); }));
  chooseNightMode(kNightModeOff);
  EXPECT_FALSE(NightMode::instance().isNight()) << "off whatever the desktop says";
}
