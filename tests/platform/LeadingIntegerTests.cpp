#include <gtest/gtest.h>

#include "platform/LeadingInteger.h"

TEST(LeadingInteger, ReadsTheWayTheFormsDo) {
  const std::pair<const char*, long long> cases[] = {
      {"35000", 35000}, {"  1996abc", 1996}, {"-12", -12}, {"+7", 7}, {"", 0}, {"abc", 0}, {"- 5", 0},
      {"12 34", 12},    {"0x1F", 0},         {"\t42", 42},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(leadingInteger(text), value) << text;
}

TEST(LeadingInteger, VeryLongDigitRunsSaturateInsteadOfOverflowing) {
  EXPECT_GT(leadingInteger(std::string(400, '9')), 1'000'000'000'000LL);
  EXPECT_LT(leadingInteger("-" + std::string(400, '9')), -1'000'000'000'000LL);
}
