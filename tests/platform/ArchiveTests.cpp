#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/KeyedArchive.h"

TEST(KeyedArchive, RoundTripKeepsKeysTypesOrderAndExactDoubles) {
  KeyedArchive child;
  child.encodeText("Name", std::string("car \"one\"\n"));
  KeyedArchive archive;
  archive.encodeText("Text", std::string("ELM327"));
  archive.encodeText("Absent", std::nullopt);
  archive.encodeInt32("Int", -7);
  archive.encodeBytes(Bytes{0x41, 0x0C});
  archive.encodeBool("Flag", true);
  archive.encodeDouble("Double", 0.1 + 0.2);
  archive.encodeDouble("Tiny", std::numeric_limits<double>::denorm_min());
  archive.encodeBytes(std::nullopt);
  archive.encodeBytes(Bytes{});
  archive.encodeInt64("Wide", -(1LL << 40));
  archive.encodeObject("Child", child);
  archive.encodeList("List", {child, child});

  auto decoded = KeyedArchive::parse(archive.serialize());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, archive);
  EXPECT_EQ(decoded->decodeText("Text"), "ELM327");
  EXPECT_EQ(decoded->decodeText("Absent"), std::nullopt);
  EXPECT_EQ(decoded->decodeInt32("Int"), -7);
  EXPECT_TRUE(decoded->decodeBool("Flag"));
  EXPECT_EQ(decoded->decodeDouble("Double"), 0.1 + 0.2);
  EXPECT_EQ(decoded->decodeDouble("Tiny"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(decoded->decodeInt64("Wide"), -(1LL << 40));
  EXPECT_EQ(decoded->decodeBytes(), (Bytes{0x41, 0x0C}));  // unkeyed values in order
  EXPECT_EQ(decoded->decodeBytes(), std::nullopt);
  EXPECT_EQ(decoded->decodeBytes(), Bytes{});
  EXPECT_EQ(decoded->decodeObject("Child")->decodeText("Name"), "car \"one\"\n");
  EXPECT_EQ(decoded->decodeList("List").size(), 2u);
  EXPECT_EQ(decoded->decodeDouble("Missing", -1.0), -1.0);
}

TEST(KeyedArchive, DamagedBytesAreRefusedNotTrusted) {
  KeyedArchive archive;
  archive.encodeList("List", {KeyedArchive{}, KeyedArchive{}});
  archive.encodeText("Text", std::string("hello"));
  Bytes good = archive.serialize();
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_FALSE(KeyedArchive::parse(truncated)) << cut;
  }
  Bytes huge = good;
  huge[19] = 0xFF;  // list count (after magic, root count, type, flag, key) far beyond the data
  EXPECT_FALSE(KeyedArchive::parse(huge));
  EXPECT_FALSE(KeyedArchive::parse(Bytes{'n', 'o', 'p', 'e', 1, 0, 0, 0, 0}));
}
