// Replies to several service 01 PIDs in one request, as adapters print them, split back into
// each PID's data.
#include <gtest/gtest.h>

#include "scantool/MultiPidReply.h"
#include "sensors/ReplyFrameAssembly.h"

namespace {

struct MultiPidCase {
  const char* what;
  std::vector<std::string> lines;
  bool headers;
  std::vector<PidAnswer> answers;  // of every unit, in order
  std::string problemPart;         // empty: split whole
};

const std::vector<std::uint8_t> kAsked = {0x0C, 0x0D, 0x05, 0x0F, 0x10, 0x11};

}  // namespace

TEST(MultiPidReply, EachPidsDataComesOutWhateverTheOrder) {
  const std::vector<PidAnswer> six = {{0x0C, {0x1A, 0xF8}}, {0x0D, {0x20}}, {0x05, {0x7B}},
                                      {0x0F, {0x44}},       {0x10, {0x01, 0x90}}, {0x11, {0x33}}};
  const std::vector<MultiPidCase> cases = {
      {"one frame, the order asked", {"41 0C 1A F8 0D 20"}, false, {six[0], six[1]}, ""},
      {"one frame, another order", {"41 0D 20 05 7B 0C 1A F8"}, false, {six[1], six[2], six[0]}, ""},
      {"two frames, headers off",
       {"00F", "0: 41 0C 1A F8 0D 20", "1: 05 7B 0F 44 10 01 90", "2: 11 33"}, false, six, ""},
      {"two frames, headers on, padded",
       {"7E8 10 0F 41 0C 1A F8 0D 20", "7E8 21 05 7B 0F 44 10 01 90", "7E8 22 11 33 00 00 00 00 00"}, true, six, ""},
      {"spaces off", {"410D200C1AF8"}, false, {six[1], six[0]}, ""},
      {"two units, each its own message", {"7E8 04 41 0C 1A F8", "7E9 03 41 0D 20"}, true, {six[0], six[1]}, ""},
      {"cut short in a PID's data", {"41 0C 1A F8 10 01"}, false, {six[0]}, "cut short for PID 10"},
      {"a PID not asked for", {"41 0C 1A F8 0E 80"}, false, {six[0]}, "unexpected PID 0E"},
      {"a PID twice", {"41 0D 20 0D 20"}, false, {six[1]}, "unexpected PID 0D"},
      {"a negative response", {"7F 01 12"}, false, {}, "not a service 01 answer"},
  };
  for (const auto& c : cases) {
    FrameAssembly assembly = assembleReplyLines(c.lines, ReplyBus::Can, c.headers);
    ASSERT_EQ(assembly.problem, "") << c.what;
    std::vector<PidAnswer> answers;
    std::string problem;
    for (const auto& message : assembly.messages) {
      MultiPidSplit split = splitMultiPidMessage(message.message, kAsked);
      answers.insert(answers.end(), split.answers.begin(), split.answers.end());
      if (problem.empty()) problem = split.problem;
    }
    EXPECT_EQ(answers, c.answers) << c.what;
    if (c.problemPart.empty()) EXPECT_EQ(problem, "") << c.what;
    else EXPECT_NE(problem.find(c.problemPart), std::string::npos) << c.what << ": " << problem;
  }
}

TEST(MultiPidReply, APidOfUnknownLengthEndsTheSplit) {
  MultiPidSplit split = splitMultiPidMessage({0x41, 0x0D, 0x20, 0xA6, 0x00, 0x01, 0x02, 0x03}, {0x0D, 0xA6});
  EXPECT_EQ(split.answers, (std::vector<PidAnswer>{{0x0D, {0x20}}}));
  EXPECT_NE(split.problem.find("unknown length of PID A6"), std::string::npos) << split.problem;
}
