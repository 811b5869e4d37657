#include <gtest/gtest.h>

#include "platform/Base64.h"

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // RFC 4648 section 10.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    Bytes bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64StringFromData(bytes), encoded);
    EXPECT_EQ(dataFromBase64String(encoded), bytes);
  }
  Bytes high = {0xFB, 0xFF, 0x00};
  EXPECT_EQ(base64StringFromData(high), "+/8A");
}

TEST(Base64, RefusesMalformedText) {
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg=="}) EXPECT_FALSE(dataFromBase64String(bad)) << bad;
}
