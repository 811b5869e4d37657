#include <gtest/gtest.h>

#include "platform/DeviceInfo.h"

TEST(DeviceInfo, ParsesOsReleaseAssignments) {
  auto values = parseOsRelease(
      "# a comment\n"
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
      "NAME='Debian GNU/Linux'\n"
      "VERSION_ID=12\n"
      "  VERSION_CODENAME=bookworm  \n"
      "QUOTED=\"say \\\"hi\\\" \\\\ \\$HOME\"\n"
      "\n"
      "no assignment here\n"
      "=orphan\n"
      "EMPTY=\n");
  std::map<std::string, std::string> expected{
      {"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"}, {"NAME", "Debian GNU/Linux"}, {"VERSION_ID", "12"},
      {"VERSION_CODENAME", "bookworm"}, {"QUOTED", "say \"hi\" \\ $HOME"}, {"EMPTY", ""}};
  EXPECT_EQ(values, expected);
}

TEST(DeviceInfo, DescribesThisMachine) {
  auto info = DeviceInfo::current();
  EXPECT_FALSE(info.model.empty());
  EXPECT_FALSE(info.systemName.empty());
  EXPECT_FALSE(info.systemVersion.empty());
}
