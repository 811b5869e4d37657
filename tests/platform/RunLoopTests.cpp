#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"

using namespace std::chrono_literals;

TEST(EventLoop, RunsPostedCallsInOrderOnItsOwnThread) {
  EventLoop loop;
  std::vector<int> order;
  std::atomic<bool> allOnLoopThread{true};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      loop.post([&, i] {
        allOnLoopThread = allOnLoopThread && loop.isMainThread();
        order.push_back(i);
      });
    }
  });
  poster.join();
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 100; }, 5s));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(allOnLoopThread);
}

TEST(EventLoop, DelayedCallsRepeatingTimersAndCancel) {
  EventLoop loop;
  int once = 0, repeats = 0, cancelled = 0;
  loop.schedule(20ms, [&] { ++once; });
  RunLoop::TimerId timer = loop.schedule(5ms, [&] { ++repeats; }, true);
  RunLoop::TimerId never = loop.schedule(10ms, [&] { ++cancelled; });
  loop.cancel(never);
  EXPECT_TRUE(loop.runUntil([&] { return once == 1 && repeats >= 3; }, 5s));
  loop.cancel(timer);
  int seen = repeats;
  loop.runUntil([] { return false; }, 30ms);
  EXPECT_EQ(repeats, seen);
  EXPECT_EQ(cancelled, 0);
}

// Calls queued faster than they run (a second of them) must not hold runUntil past its
// deadline: a scan that outpaced its reader once kept drivanta-cli from ever stopping.
TEST(EventLoop, RunUntilKeepsItsDeadlineWhileCallsKeepComing) {
  EventLoop loop;
  constexpr int kCalls = 20000;
  int ran = 0;
  for (int i = 0; i < kCalls; ++i) {
    loop.post([&] {
      ++ran;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
  }
  EXPECT_FALSE(loop.runUntil([] { return false; }, std::chrono::milliseconds(100)));
  EXPECT_LT(ran, kCalls) << "it returned with calls still queued";
  EXPECT_TRUE(loop.runUntil([&] { return ran == kCalls; }, std::chrono::seconds(60)));
}

TEST(EventLoop, RunUntilGivesUpAtTheDeadlineAndQuitEndsRun) {
  EventLoop loop;
  EXPECT_FALSE(loop.runUntil([] { return false; }, 20ms));
  std::thread stopper([&] { loop.post([&] { loop.quit(); }); });
  loop.run();  // returns once quit() has run
  stopper.join();
}
