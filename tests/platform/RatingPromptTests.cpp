#include <gtest/gtest.h>

#include "platform/KeyValueStore.h"
#include "platform/RatingPrompt.h"
#include "tests/support/TestSupport.h"

TEST(RatingPrompt, AsksAtTheTenthLaunchAndEveryTwentiethAfterUntilAnswered) {
  TemporaryHome home;
  std::vector<long long> askedAt;
  long long launch = 1;
  RatingPrompt::setAsker([&] { askedAt.push_back(launch); });
  for (; launch <= 50; ++launch) {
    if (launch == 20) KeyValueStore::setStandard(nullptr);  // a restart: the count comes back from the file
    RatingPrompt::applicationLaunched();
  }
  EXPECT_EQ(askedAt, (std::vector<long long>{10, 30, 50}));
  EXPECT_EQ(KeyValueStore::standard()->integerValue(kRatingPromptLaunchCountKey), 50);

  RatingPrompt::userAnswered();
  for (; launch <= 130; ++launch) RatingPrompt::applicationLaunched();
  EXPECT_EQ(askedAt.size(), 3u);
  RatingPrompt::setAsker(nullptr);
}

TEST(RatingPrompt, AStoreThatRefusesWritesNeitherStopsTheLaunchNorAsks) {
  TemporaryHome home;
  auto store = std::make_shared<MemoryKeyValueStore>();
  store->setValue(kRatingPromptLaunchCountKey, 9);
  store->failWrites = true;
  KeyValueStore::setStandard(store);
  int asked = 0;
  RatingPrompt::setAsker([&] { ++asked; });
  LogCapture log;
  RatingPrompt::applicationLaunched();
  RatingPrompt::userAnswered();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(log.count("[EXCEPTION]"), 2u);
  RatingPrompt::setAsker(nullptr);

  store->failWrites = false;
  RatingPrompt::applicationLaunched();  // no asker yet: a due prompt is skipped quietly
  EXPECT_EQ(store->integerValue(kRatingPromptLaunchCountKey), 10);
}
