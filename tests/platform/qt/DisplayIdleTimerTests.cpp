// The idle timer against a fake screen saver on a private session bus (the test
// runs under dbus-run-session), and without any bus.
#include <QDBusConnection>
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/qt/DisplayIdleTimer.h"
#include "tests/platform/qt/FakeScreenSaver.h"
#include "tests/support/ui/UiTestSupport.h"

TEST(DisplayIdleTimer, InhibitsTheScreenSaverWhileDisabledAndReleasesItAfter) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no private session bus";
  FakeScreenSaver fake;
  QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-screensaver");
  ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));

  DisplayIdleTimer::setDisabled(true);
  DisplayIdleTimer::setDisabled(true);  // asked twice, inhibited once
  ASSERT_TRUE(uitest::waitUntil([] { return DisplayIdleTimer::heldCookie() != 0; }));
  EXPECT_EQ(fake.calls, QStringList({"Inhibit Drivanta (reason)"}));
  EXPECT_EQ(DisplayIdleTimer::heldCookie(), 42u);

  DisplayIdleTimer::setDisabled(false);
  ASSERT_TRUE(uitest::waitUntil([&] { return fake.calls.size() == 2; }));
  EXPECT_EQ(fake.calls.last(), "UnInhibit 42");
  EXPECT_EQ(DisplayIdleTimer::heldCookie(), 0u);

  // Enabled again before the service answered: the late cookie is given back.
  DisplayIdleTimer::setDisabled(true);
  DisplayIdleTimer::setDisabled(false);
  ASSERT_TRUE(uitest::waitUntil([&] { return fake.calls.size() == 4; }));
  EXPECT_EQ(fake.calls.last(), "UnInhibit 43");

  // At exit a held inhibit is released.
  DisplayIdleTimer::setDisabled(true);
  ASSERT_TRUE(uitest::waitUntil([] { return DisplayIdleTimer::heldCookie() != 0; }));
  DisplayIdleTimer::release();
  ASSERT_TRUE(uitest::waitUntil([&] { return fake.calls.size() == 6; }));
  EXPECT_EQ(fake.calls.last(), "UnInhibit 44");
  service.unregisterService("org.freedesktop.ScreenSaver");
  QDBusConnection::disconnectFromBus("fake-screensaver");
}

TEST(DisplayIdleTimer, WithoutAServiceOnlyOneDebugLineIsWritten) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no private session bus";
  QStringList lines;
  int token = diagnosticlog::addObserver([&lines](const std::string& line) { lines << QString::fromStdString(line); });
  DisplayIdleTimer::setDisabled(true);
  uitest::waitUntil([&] { return !lines.isEmpty(); });
  uitest::pumpEvents(50);
  diagnosticlog::removeObserver(token);
  DisplayIdleTimer::setDisabled(false);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("[DEBUG]")) << lines[0].toStdString();
  EXPECT_EQ(DisplayIdleTimer::heldCookie(), 0u);
}
