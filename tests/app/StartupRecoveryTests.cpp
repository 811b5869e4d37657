// The application's start-up turns the replies that a killed scan left in a car's
// journal into an upload file before the car list reads anything.
#include <gtest/gtest.h>

#include "app/DrivantaAppDelegate.h"
#include "scantool/ScanToolResponse.h"
#include "storage/CarFolder.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/support/TestSupport.h"

TEST(StartupRecovery, RepliesLeftInAJournalBecomeAnUploadFile) {
  TemporaryHome home;
  const std::string car = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  auto& cache = ScanToolResponseCacheManager::defaultCacheManager();
  cache.resetForTesting();
  for (std::uint32_t pid = 4; pid < 7; ++pid) {
    auto reply = std::make_shared<ScanToolResponse>();
    reply->setPid(pid);
    cache.addScanToolResponseForCar(reply, car);
  }
  cache.resetForTesting();  // the process is gone; nothing was flushed
  ASSERT_TRUE(carfolder::uploadFilesForCarID(car).empty());

  DrivantaAppDelegate().applicationDidFinishLaunching();
  EXPECT_EQ(carfolder::uploadFilesForCarID(car).size(), 1u);
  EXPECT_TRUE(ScanToolResponseCacheManager::unSynchronizedFilesForCarID(car));
}
