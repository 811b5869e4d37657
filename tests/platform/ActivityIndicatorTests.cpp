#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/ActivityIndicator.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the main loop until every notification posted so far has been delivered.
void deliverPosted() {
  bool delivered = false;
  mainRunLoop().post([&] { delivered = true; });
  ASSERT_TRUE(pumpUntil([&] { return delivered; }));
}

}  // namespace

TEST(NetworkActivityIndicator, StaysOnWhileAnyRequestRunsAndAnnouncesEachChange) {
  std::vector<bool> changes;
  int token = NotificationCenter::defaultCenter().addObserver(
      kNetworkActivityIndicatorChangedNotification,
      [&](const Notification& note) { changes.push_back(std::any_cast<bool>(note.object)); });

  EXPECT_FALSE(NetworkActivityIndicator::isVisible());
  NetworkActivityIndicator::begin();
  NetworkActivityIndicator::begin();
  NetworkActivityIndicator::end();
  EXPECT_TRUE(NetworkActivityIndicator::isVisible()) << "one request still runs";
  NetworkActivityIndicator::end();
  EXPECT_FALSE(NetworkActivityIndicator::isVisible());
  {
    LogCapture log;
    NetworkActivityIndicator::end();
    EXPECT_EQ(log.count("[ERROR]"), 1u);
  }
  NetworkActivityIndicator::begin();
  EXPECT_TRUE(NetworkActivityIndicator::isVisible()) << "an unmatched end is not carried over";
  NetworkActivityIndicator::end();
  deliverPosted();
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));

  changes.clear();
  std::vector<std::thread> requests;
  for (int t = 0; t < 4; ++t) {
    requests.emplace_back([] {
      for (int i = 0; i < 500; ++i) {
        NetworkActivityIndicator::begin();
        NetworkActivityIndicator::end();
      }
    });
  }
  for (auto& request : requests) request.join();
  EXPECT_FALSE(NetworkActivityIndicator::isVisible());
  deliverPosted();
  ASSERT_FALSE(changes.empty());
  for (std::size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i], i % 2 == 0) << "at " << i;
  EXPECT_FALSE(changes.back());
  NotificationCenter::defaultCenter().removeObserver(token);
}
