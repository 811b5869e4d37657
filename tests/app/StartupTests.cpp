#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "app/Alerts.h"
#include "app/BuiltInServer.h"
#include "app/ConsoleLog.h"
#include "app/DrivantaAppDelegate.h"
#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/StorageWriteFailure.h"
#include "tests/support/TestSupport.h"

namespace {
SettingsManager& settings() { return SettingsManager::defaultManager(); }
}  // namespace

TEST(Startup, FirstLaunchWritesTheDefaults) {
  TemporaryHome home;
  DrivantaAppDelegate().applicationDidFinishLaunching();
  EXPECT_EQ(settings().scanToolIPAddress(), "192.168.0.10");
  EXPECT_EQ(settings().scanToolPortNumber(), 35000);
  EXPECT_TRUE(settings().useLocation());
  EXPECT_EQ(settings().serverURL(), builtInAPIBaseURL());
  EXPECT_EQ(builtInAPIBaseURL().rfind("https://", 0), 0u);
  EXPECT_FALSE(ConsoleLog::logFileExists(kDebugLogFilename));
}

TEST(Startup, StoredAddressesAndPorts) {
  struct Case {
    std::optional<std::string> address;
    long long port;
    std::string expectedAddress;
    long long expectedPort;
  };
  const Case cases[] = {
      {std::string(""), 4000, "192.168.0.10", 35000},  // an empty address is replaced, port too
      {std::string("127.0.0.1"), 0, "127.0.0.1", 0},   // a stored address keeps its port, even 0
      {std::string("adapter.local"), 1234, "adapter.local", 1234},
  };
  for (const auto& c : cases) {
    TemporaryHome home;
    settings().setScanToolIPAddress(c.address);
    settings().setScanToolPortNumber(c.port);
    settings().setServerURL(std::string("https://elsewhere.invalid/api"));
    DrivantaAppDelegate().applicationDidFinishLaunching();
    EXPECT_EQ(settings().scanToolIPAddress(), c.expectedAddress);
    EXPECT_EQ(settings().scanToolPortNumber(), c.expectedPort);
    EXPECT_EQ(settings().serverURL(), "https://elsewhere.invalid/api") << "a chosen server is kept";
  }
}

TEST(Startup, DebugLoggingStartsAFreshLogFile) {
  // Standard error is redirected, so this runs in a child process of its own.
  TemporaryHome home;
  auto path = ConsoleLog::pathForConsoleLog(kDebugLogFilename);
  ASSERT_TRUE(path);
  ASSERT_TRUE(writeFileAtomically(*path, std::string("a line of the previous run\n")));
  pid_t child = ::fork();
  if (child == 0) {
    settings().setDebugLoggingEnabled(true);
    DrivantaAppDelegate().applicationDidFinishLaunching();
    LOG_INFO("first line of this launch");
    std::fflush(stderr);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  auto text = readTextFile(*path);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("previous run"), std::string::npos);
  EXPECT_NE(text->find("first line of this launch"), std::string::npos);
}

TEST(Shutdown, PersistsTheCarArchive) {
  TemporaryHome home;
  auto& cars = CarObjectCacheManager::defaultCacheManager();
  auto car = CarObject::newCar();
  car->setName(std::string("Blue hatchback"));
  cars.addCar(car);
  DrivantaAppDelegate().applicationWillTerminate();
  EXPECT_TRUE(std::filesystem::exists(home.documents() / "CarObjectsArchive.ar"));
}

// A full disk while the window runs: one alert for the run of failures, not one a reply;
// a new run of failures after a good write is said again.
TEST(Startup, RecordedDataThatCannotBeWrittenIsSaidInOneAlert) {
  TemporaryHome home;
  auto presenter = std::make_shared<LoggingAlertPresenter>();
  Alerts::setPresenter(presenter);
  {
    DrivantaAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    for (int reply = 0; reply < 50; ++reply) reportRecordedDataNotWritten("The disk is full");
    pumpFor(std::chrono::milliseconds(50));
    ASSERT_EQ(presenter->presented().size(), 1u);
    EXPECT_EQ(presenter->presented()[0], (Alert{"ERROR", "The disk is full", "Dismiss"}));
    recordedDataWritten();
    reportRecordedDataNotWritten("The disk is full again");
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(presenter->presented().size(), 2u);
  }
  recordedDataWritten();
  reportRecordedDataNotWritten("After the window");
  pumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(presenter->presented().size(), 2u);
  Alerts::setPresenter(nullptr);
  recordedDataWritten();
}
