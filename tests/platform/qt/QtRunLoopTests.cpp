// The main run loop inside Qt's event loop: posted calls keep their order from
// any thread and run on the main thread; delayed calls, repeating timers and
// cancelling behave as on EventLoop.
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/qt/QtRunLoop.h"

using namespace std::chrono_literals;

TEST(QtRunLoop, IsTheMainRunLoopAndRunsOnTheQtMainThread) {
  RunLoop& loop = mainRunLoop();
  EXPECT_NE(dynamic_cast<QtRunLoop*>(&loop), nullptr);
  EXPECT_TRUE(loop.isMainThread());
  bool otherThreadIsMain = true;
  std::thread([&] { otherThreadIsMain = loop.isMainThread(); }).join();
  EXPECT_FALSE(otherThreadIsMain);
}

TEST(QtRunLoop, CallsPostedFromSeveralThreadsKeepEachThreadsOrderAndRunOnTheMainThread) {
  RunLoop& loop = mainRunLoop();
  constexpr int kThreads = 4, kCalls = 200;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> offMain{0};
  int done = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        loop.post([&, t, i] {
          if (QThread::currentThread() != qApp->thread()) ++offMain;
          seen[static_cast<std::size_t>(t)].push_back(i);
          ++done;
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(loop.runUntil([&] { return done == kThreads * kCalls; }, 5s));
  EXPECT_EQ(offMain.load(), 0);
  for (const auto& calls : seen) {
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(kCalls));
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
  }
}

TEST(QtRunLoop, PostedCallsRunInPostingOrderOnTheMainThread) {
  RunLoop& loop = mainRunLoop();
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) loop.post([&order, i] { order.push_back(i); });
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 5; }, 2s));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(QtRunLoop, DelayedCallsRunOnceAfterTheirDelayInDueOrder) {
  RunLoop& loop = mainRunLoop();
  std::vector<int> order;
  loop.schedule(60ms, [&] { order.push_back(2); });
  loop.schedule(10ms, [&] { order.push_back(1); });
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 2; }, 2s));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(order.size(), 2u) << "one-shot calls run once";
}

TEST(QtRunLoop, RepeatingTimersRunUntilCancelledAlsoFromTheirOwnCall) {
  RunLoop& loop = mainRunLoop();
  int ticks = 0;
  RunLoop::TimerId timer = 0;
  timer = loop.schedule(5ms, [&] {
    if (++ticks == 3) loop.cancel(timer);
  }, true);
  ASSERT_TRUE(loop.runUntil([&] { return ticks == 3; }, 2s));
  loop.runUntil([] { return false; }, 60ms);
  EXPECT_EQ(ticks, 3);
}

TEST(QtRunLoop, TimersScheduledAndCancelledFromAnotherThread) {
  RunLoop& loop = mainRunLoop();
  std::atomic<int> ran{0};
  RunLoop::TimerId cancelled = 0;
  std::thread([&] {
    loop.schedule(10ms, [&] { ++ran; });
    cancelled = loop.schedule(30ms, [&] { ran += 100; });
    loop.cancel(cancelled);
  }).join();
  loop.runUntil([] { return false; }, 120ms);
  EXPECT_EQ(ran.load(), 1);
}

TEST(QtRunLoop, RunUntilSeesAConditionSetByAnotherThreadWithoutAPost) {
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    flag = true;
  });
  EXPECT_TRUE(mainRunLoop().runUntil([&] { return flag.load(); }, 2s));
  setter.join();
}
