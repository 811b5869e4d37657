#include <gtest/gtest.h>

#include <thread>

#include "app/SettingsManager.h"
#include "platform/KeyValueStore.h"
#include "platform/SerialStreams.h"
#include "tests/support/TestSupport.h"

TEST(SettingsManager, FreshInstallReadsDefaults) {
  TemporaryHome home;
  SettingsManager& settings = SettingsManager::defaultManager();
  EXPECT_FALSE(settings.debugLoggingEnabled());
  EXPECT_EQ(settings.scanToolPortNumber(), 0);
  EXPECT_EQ(settings.scanToolIPAddress(), std::nullopt);
  EXPECT_EQ(settings.serverURL(), std::nullopt);
  EXPECT_EQ(settings.username(), std::nullopt);
  EXPECT_EQ(settings.password(), std::nullopt);
  EXPECT_FALSE(settings.previouslyRun());
  EXPECT_FALSE(settings.useLocation());
  EXPECT_FALSE(settings.useMetric());
  EXPECT_FALSE(settings.fastPolling());
  EXPECT_EQ(settings.nightMode(), kNightModeOff);
}

// A value this version does not know reads as the daytime look.
TEST(SettingsManager, NightModeKeepsItsThreeChoicesAndReadsAnythingElseAsOff) {
  TemporaryHome home;
  SettingsManager& settings = SettingsManager::defaultManager();
  for (const char* mode : {kNightModeOn, kNightModeFollowDesktop, kNightModeOff}) {
    settings.setNightMode(mode);
    EXPECT_EQ(settings.nightMode(), mode);
  }
  KeyValueStore::standard()->setValue(kNightModeKey, std::string("sepia"));
  EXPECT_EQ(settings.nightMode(), kNightModeOff);
}

TEST(SettingsManager, ValuesLiveUnderTheirKeysAndSurviveAReopenedStore) {
  TemporaryHome home;
  SettingsManager& settings = SettingsManager::defaultManager();
  settings.setDebugLoggingEnabled(true);
  settings.setScanToolPortNumber(35000);
  settings.setScanToolIPAddress(std::string(""));
  settings.setServerURL(std::string("https://example.invalid/api"));
  settings.setUsername(std::string("driver"));
  settings.setPreviouslyRun(true);
  settings.setUseLocation(true);
  settings.setUseMetric(true);
  settings.setFastPolling(true);

  KeyValueStore::setStandard(nullptr);  // as after a restart: read the file again
  auto store = KeyValueStore::standard();
  EXPECT_TRUE(store->boolValue("QuenmarshDebugLoggingEnabledKey"));
  EXPECT_EQ(store->integerValue("QuenmarshScanToolPortNumberKey"), 35000);
  EXPECT_EQ(store->stringValue("QuenmarshScanToolIPAddressKey"), "") << "the empty text, not none";
  EXPECT_EQ(store->stringValue("QuenmarshServerURLKey"), "https://example.invalid/api");
  EXPECT_EQ(store->stringValue("QuenmarshUsernameKey"), "driver");
  EXPECT_TRUE(store->boolValue("QuenmarshPreviouslyRunKey"));
  EXPECT_TRUE(store->boolValue("QuenmarshScanToolUseLocationKey"));
  EXPECT_TRUE(store->boolValue("QuenmarshMetricPreferenceKey"));
  EXPECT_TRUE(settings.useMetric());
  EXPECT_TRUE(store->boolValue("QuenmarshScanToolFastPollingKey"));
  EXPECT_TRUE(settings.fastPolling());

  settings.setUsername(std::nullopt);
  EXPECT_FALSE(store->value("QuenmarshUsernameKey")) << "writing none removes the key";
}

TEST(SettingsManager, AFailingStoreKeepsTheOldValueAndLogsTheException) {
  TemporaryHome home;
  auto store = std::make_shared<MemoryKeyValueStore>();
  KeyValueStore::setStandard(store);
  SettingsManager& settings = SettingsManager::defaultManager();
  settings.setScanToolPortNumber(35000);
  store->failWrites = true;
  LogCapture log;
  settings.setScanToolPortNumber(1);
  settings.setScanToolIPAddress(std::nullopt);
  EXPECT_EQ(settings.scanToolPortNumber(), 35000);
  EXPECT_EQ(log.count("[EXCEPTION]"), 2u);
}

TEST(SettingsManager, OneInstanceEvenWhenTwoThreadsAskFirst) {
  SettingsManager* seen[2] = {nullptr, nullptr};
  std::thread a([&] { seen[0] = &SettingsManager::defaultManager(); });
  std::thread b([&] { seen[1] = &SettingsManager::defaultManager(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], g_defaultSettingsManager);
}

TEST(SettingsManager, TheSerialAdapterSettingsDefaultToWifiAt38400Baud) {
  TemporaryHome home;
  SettingsManager& settings = SettingsManager::defaultManager();
  EXPECT_EQ(settings.scanToolConnection(), "wifi");
  EXPECT_EQ(settings.scanToolSerialDevice(), std::nullopt);
  EXPECT_EQ(settings.scanToolBaudRate(), 38400);

  settings.setScanToolConnection(kScanToolConnectionSerial);
  settings.setScanToolSerialDevice(std::string("/dev/rfcomm0"));
  settings.setScanToolBaudRate(kSerialBaudRateAuto);
  auto store = KeyValueStore::standard();
  EXPECT_EQ(store->stringValue("QuenmarshScanToolConnectionKey"), "serial");
  EXPECT_EQ(store->stringValue("QuenmarshScanToolSerialDeviceKey"), "/dev/rfcomm0");
  EXPECT_EQ(store->stringValue("QuenmarshScanToolBaudRateKey"), "auto");
  EXPECT_EQ(settings.scanToolConnection(), "serial");
  EXPECT_EQ(settings.scanToolBaudRate(), kSerialBaudRateAuto);
  settings.setScanToolBaudRate(115200);
  EXPECT_EQ(store->stringValue("QuenmarshScanToolBaudRateKey"), "115200");
  EXPECT_EQ(settings.scanToolBaudRate(), 115200);

  // What no screen writes reads as the defaults.
  store->setValue("QuenmarshScanToolConnectionKey", "bluetooth");
  store->setValue("QuenmarshScanToolBaudRateKey", 115200);
  EXPECT_EQ(settings.scanToolConnection(), "wifi");
  EXPECT_EQ(settings.scanToolBaudRate(), 38400);
  settings.setScanToolSerialDevice(std::nullopt);
  EXPECT_FALSE(store->value("QuenmarshScanToolSerialDeviceKey"));
}
