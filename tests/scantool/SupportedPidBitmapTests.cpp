// The supported-PID bitmap of one group decoded alone, before any tool merges it into its list.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "scantool/SupportedPidBitmap.h"

TEST(SupportedPidBitmap, DecodesEachGroupsBits) {
  struct Case {
    const char* what;
    Bytes data;
    unsigned group;
    std::vector<int> pids;
    bool nextGroup;
  };
  std::vector<int> group20;
  for (int pid = 0x21; pid <= 0x3F; ++pid) group20.push_back(pid);
  std::vector<int> group40;
  for (int pid = 0x41; pid <= 0x4E; ++pid) group40.push_back(pid);
  const Case cases[] = {
      {"a car's group 00", {0xBE, 0x1F, 0xA8, 0x13}, 0x00,
       {0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x13, 0x15, 0x1C, 0x1F}, true},
      {"the first bit is the group's first PID", {0x80, 0x00, 0x00, 0x00}, 0x00, {0x01}, false},
      {"nothing set", {0x00, 0x00, 0x00, 0x00}, 0x00, {}, false},
      {"the last bit announces the next group, no PID", {0x00, 0x00, 0x00, 0x01}, 0x20, {}, true},
      {"a whole group", {0xFF, 0xFF, 0xFF, 0xFF}, 0x20, group20, true},
      {"nothing above the table's last PID", {0xFF, 0xFF, 0xFF, 0xFF}, 0x40, group40, true},
  };
  for (const Case& c : cases) {
    std::optional<SupportedPidBitmap> bitmap = decodeSupportedPidBitmap(c.data, c.group);
    ASSERT_TRUE(bitmap) << c.what;
    EXPECT_EQ(bitmap->pids, c.pids) << c.what;
    EXPECT_EQ(bitmap->nextGroup, c.nextGroup) << c.what;
  }
}

TEST(SupportedPidBitmap, OnlyFourBytesAreABitmap) {
  for (const Bytes& data : {Bytes{}, Bytes{0xFF, 0xFF, 0xFF}, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}) {
    EXPECT_FALSE(decodeSupportedPidBitmap(data, 0x00).has_value()) << data.size() << " bytes";
  }
}
