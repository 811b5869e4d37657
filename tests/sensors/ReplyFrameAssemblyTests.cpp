// Reply lines as adapters print them, made into each unit's whole message.
#include <gtest/gtest.h>

#include "sensors/ReplyFrameAssembly.h"

namespace {

const Bytes kVinMessage = {0x49, 0x02, 0x01, '1', 'G', '1', 'J', 'C', '5', '4', '4', '4',
                           'R', '7', '2', '5', '2', '3', '6', '7'};

struct AssemblyCase {
  const char* what;
  std::vector<std::string> lines;
  ReplyBus bus;
  bool headers;
  std::vector<UnitMessage> messages;
  std::string problemPart;  // empty: no problem
};

}  // namespace

TEST(ReplyFrameAssembly, FramesAndLinesBecomeWholeMessages) {
  const std::vector<AssemblyCase> cases = {
      {"CAN, headers off: byte count and numbered lines",
       {"014", "0: 49 02 01 31 47 31", "1: 4A 43 35 34 34 34 52", "2: 37 32 35 32 33 36 37"}, ReplyBus::Can, false,
       {{0, kVinMessage}}, ""},
      {"CAN, headers on, 11-bit, padded last frame",
       {"7E8 10 14 49 02 01 31 47 31", "7E8 21 4A 43 35 34 34 34 52", "7E8 22 37 32 35 32 33 36 37"}, ReplyBus::Can,
       true, {{0x7E8, kVinMessage}}, ""},
      {"CAN, headers on, 29-bit, no spaces after the identifier bytes",
       {"18DAF110 10 14 49 02 01 31 47 31", "18 DA F1 10 21 4A 43 35 34 34 34 52", "18DAF110 22 37 32 35 32 33 36 37"},
       ReplyBus::Can, true, {{0x18DAF110, kVinMessage}}, ""},
      {"CAN, headers on: two units' frames interleaved, one single frame padded",
       {"7E8 10 0B 49 04 01 41 42 43", "7E9 06 49 06 01 12 34 56 55", "7E8 21 44 45 46 47 48 00 00"}, ReplyBus::Can, true,
       {{0x7E9, {0x49, 0x06, 0x01, 0x12, 0x34, 0x56}}, {0x7E8, {0x49, 0x04, 0x01, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}}},
       ""},
      {"CAN, headers off: two units one after the other",
       {"00B", "0: 49 04 01 41 42 43", "1: 44 45 46 47 48 00 00", "49 06 01 12 34 56 78"}, ReplyBus::Can, false,
       {{0, {0x49, 0x04, 0x01, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}}, {0, {0x49, 0x06, 0x01, 0x12, 0x34, 0x56, 0x78}}},
       ""},
      {"CAN, headers on: a negative response", {"7E8 03 7F 09 12 00 00 00 00"}, ReplyBus::Can, true,
       {{0x7E8, {0x7F, 0x09, 0x12}}}, ""},
      {"CAN, headers on: the last consecutive frame missing",
       {"7E8 10 14 49 02 01 31 47 31", "7E8 21 4A 43 35 34 34 34 52"}, ReplyBus::Can, true, {},
       "from 7E8 was cut short: 20 bytes announced, 13 there"},
      {"CAN, headers off: a numbered line missing", {"014", "0: 49 02 01 31 47 31", "1: 4A 43 35 34 34 34 52"},
       ReplyBus::Can, false, {}, "cut short: 20 bytes announced, 13 there"},
      {"CAN, headers on: frames out of sequence", {"7E8 10 14 49 02 01 31 47 31", "7E8 22 37 32 35 32 33 36 37"},
       ReplyBus::Can, true, {}, "out of sequence"},
      {"CAN, headers on: a single frame shorter than it says", {"7E8 06 49 06 01"}, ReplyBus::Can, true, {},
       "6 bytes announced, 3 there"},
      {"K-line, headers off: one message per line", {"49 02 01 00 00 00 31", "49 02 02 47 31 4A 43"}, ReplyBus::Legacy,
       false, {{0, {0x49, 0x02, 0x01, 0, 0, 0, 0x31}}, {0, {0x49, 0x02, 0x02, 0x47, 0x31, 0x4A, 0x43}}}, ""},
      {"K-line, headers on: sender and checksum", {"48 6B 10 49 02 01 00 00 00 31 40"}, ReplyBus::Legacy, true,
       {{0x10, {0x49, 0x02, 0x01, 0, 0, 0, 0x31}}}, ""},
      {"K-line, headers on: a wrong checksum", {"48 6B 10 49 02 01 00 00 00 31 41"}, ReplyBus::Legacy, true, {},
       "fails its checksum"},
      {"not a reply line", {"NO DATA"}, ReplyBus::Can, false, {}, "\"NO DATA\" is not a reply line"},
  };
  for (const auto& c : cases) {
    FrameAssembly assembly = assembleReplyLines(c.lines, c.bus, c.headers);
    EXPECT_EQ(assembly.messages, c.messages) << c.what;
    if (c.problemPart.empty()) EXPECT_EQ(assembly.problem, "") << c.what;
    else EXPECT_NE(assembly.problem.find(c.problemPart), std::string::npos) << c.what << ": " << assembly.problem;
  }
}
