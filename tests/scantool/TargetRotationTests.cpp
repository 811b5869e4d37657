// Which target goes next: the plain rotation, and priority targets with the others in the
// background on a clock.
#include <gtest/gtest.h>

#include "scantool/TargetRotation.h"

using namespace std::chrono_literals;

namespace {

// The next `count` entries, a pass after another, `step` apart in time.
std::vector<int> takeEntries(TargetRotation& rotation, bool usePriority, std::size_t count,
                             TargetRotation::Clock::duration step, TargetRotation::Clock::time_point& now) {
  std::vector<int> taken;
  while (taken.size() < count) {
    rotation.startPassIfEnded(usePriority);
    if (auto entry = rotation.takeIf(now, usePriority, [](int) { return true; })) taken.push_back(*entry);
    now += step;
  }
  return taken;
}

}  // namespace

TEST(TargetRotation, PriorityTargetsGoFirstAndTheOthersInTheBackground) {
  struct Case {
    const char* name;
    std::vector<int> priority;
    bool usePriority;
    TargetRotation::Clock::duration step;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"plain", {}, true, 10ms, {1, 2, 3, 4, 1, 2, 3, 4}},
      {"the default pacing ignores priorities", {3}, false, 10ms, {1, 2, 3, 4, 1, 2, 3, 4}},
      // Background period 300 ms over three others: one every 100 ms, never two in a row.
      {"fast bus", {3}, true, 10ms, {1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3}},
      {"slow bus", {3}, true, 200ms, {1, 3, 2, 3, 4, 3, 1, 3}},
      {"a priority that is no target", {9}, true, 10ms, {1, 2, 3, 4, 1}},
  };
  for (const Case& c : cases) {
    TargetRotation rotation;
    rotation.setBackgroundPeriod(300ms);
    rotation.setTargets(std::vector<int>{1, 2, 3, 4});
    rotation.setPriority(c.priority);
    auto now = TargetRotation::Clock::now();
    EXPECT_EQ(takeEntries(rotation, c.usePriority, c.expected.size(), c.step, now), c.expected) << c.name;
  }
}

TEST(TargetRotation, ANewPriorityStartsItsPassAtTheNextEntry) {
  TargetRotation rotation;
  rotation.setBackgroundPeriod(1h);
  rotation.setTargets(std::vector<int>{1, 2, 3, 4, 5, 6});
  auto now = TargetRotation::Clock::now();
  rotation.setPriority({1, 2, 3});
  EXPECT_EQ(takeEntries(rotation, true, 3, 1ms, now), (std::vector<int>{4, 1, 2}));  // one background read first
  rotation.setPriority({5, 6});
  EXPECT_EQ(takeEntries(rotation, true, 4, 1ms, now), (std::vector<int>{5, 6, 5, 6}));
  // A refused entry stays next, and the pass ends where it did.
  EXPECT_TRUE(rotation.startPassIfEnded(true));
  EXPECT_FALSE(rotation.takeIf(now, true, [](int entry) { return entry != 5; }));
  EXPECT_EQ(rotation.takeIf(now, true, [](int) { return true; }), 5);
  EXPECT_EQ(rotation.takeIf(now, true, [](int) { return true; }), 6);
  EXPECT_FALSE(rotation.takeIf(now, true, [](int) { return true; }));
  EXPECT_TRUE(rotation.startPassIfEnded(true));
}
