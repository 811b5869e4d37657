// Command texts and reply parsing, without a wire.
#include <gtest/gtest.h>

#include <cstring>

#include "scantool/ScanTool.h"
#include "scantool/elm327/ELM327Command.h"
#include "scantool/elm327/ELM327ReplyShapes.h"
#include "scantool/elm327/ELM327ResponseParser.h"
#include "tests/support/TestSupport.h"

namespace {

// One record that a reply should yield. The pid is 0 when the reply carries none, and data is
// nullopt, not an empty list, when nothing follows the service and PID.
struct Expected {
  // The service without the 0x40 that marks a reply: 0x41 gives 1, 0x62 gives 0x22, and the
  // refusal byte 0x7F gives 0x3F.
  unsigned mode;
  unsigned pid;
  OptionalBytes data;
};

// Parses text as the driver hands it over: in a writable buffer, zero-terminated.
std::optional<ScanToolResponseList> parse(const std::string& text, int protocol = kScanToolProtocolCAN11bit500KB) {
  // The length handed over leaves out the terminator. This buffer is gone once parse returns while
  // the tests go on reading the list, so the records must own their bytes.
  std::vector<std::uint8_t> buffer(text.begin(), text.end());
  buffer.push_back(0);
  ELM327ResponseParser parser(buffer.data(), text.size());
  return parser.parseResponse(protocol);
}

}  // namespace

TEST(ELM327Command, Texts) {
  // The PID is written as two lower-case hex digits, and only where one applies: service 3 drops
  // its 255, and in service 1 0xC4 is still written while 0xC5 leaves the bare service. A payload
  // reaches the text in service 2 but not in service 1.
  const std::pair<std::shared_ptr<ELM327Command>, std::string> cases[] = {
      {ELM327Command::commandForReset(), "AT WS"},
      {ELM327Command::commandForEchoOff(), "AT E0"},
      {ELM327Command::commandForReadVersionID(), "AT I"},
      {ELM327Command::commandForReadProtocol(), "AT DPN"},
      {ELM327Command::commandForReadVoltage(), "AT RV"},
      {ELM327Command::commandForOBD2PidData(1, 12, std::nullopt), "01 0c"},
      {ELM327Command::commandForOBD2PidData(3, 255, std::nullopt), "03"},
      {ELM327Command::commandForOBD2PidData(1, 0xC4, std::nullopt), "01 c4"},
      {ELM327Command::commandForOBD2PidData(1, 0xC5, std::nullopt), "01"},
      {ELM327Command::commandForOBD2PidData(1, 0x4E, Bytes{0xAA}), "01 4e"},
      {ELM327Command::commandForOBD2PidData(2, 0x0C, Bytes{0x00}), "02 0c 00"},  // the frame number
      {ELM327Command::commandForOBD2PidData(6, 0xA2, std::nullopt), "06 a2"},    // a MID beyond the sensor table
  };
  for (const auto& [command, text] : cases) EXPECT_EQ(command->commandString(), text);
  auto custom = ELM327Command::commandForCustomRequest({std::string("7E0"), 0x22, {0xF4, 0x0D}}, 3);
  EXPECT_EQ(custom->commandString(), "22 f4 0d");
  EXPECT_EQ(custom->customParameter(), std::optional<std::size_t>(3));
  // The two identifier bytes fold high byte first, 0xF4 and 0x0D into 0xF40D. The parser gives the
  // same number for a "62 F4 0D" reply, so request and answer can be matched.
  EXPECT_EQ(custom->customPid(), 0xF40Du);
  // The header stays beside the command and is absent from its text; the adapter gets it through a
  // separate AT SH command.
  EXPECT_EQ(custom->header(), std::optional<std::string>("7E0"));
  EXPECT_EQ(ELM327Command::commandForSetHeader("18DA10F1")->commandString(), "AT SH 18DA10F1");
  auto rpm = ELM327Command::commandForOBD2PidData(1, 12, Bytes{0xAA});
  // data() is what goes out on the wire: the command text plus the closing carriage return, which
  // commandString() leaves out.
  EXPECT_EQ(rpm->data(), (Bytes{'0', '1', ' ', '0', 'c', '\r'}));
  EXPECT_EQ(rpm->payload(), Bytes{0xAA}) << "kept, not sent";
}

TEST(ELM327ResponseParser, Replies) {
  // A refusal has no PID of its own, so both bytes after 7F land in data and pid stays 0. A status
  // line after the data is skipped and does not spoil the record before it.
  const std::pair<std::string, std::vector<Expected>> cases[] = {
      {"41 0C 1A F8", {{1, 0x0C, Bytes{0x1A, 0xF8}}}},
      {"41 0C 1A F8 ", {{1, 0x0C, Bytes{0x1A, 0xF8}}}},
      {"41 00 BE 3E B8 11\r41 00 98 18 80 11",
       {{1, 0x00, Bytes{0xBE, 0x3E, 0xB8, 0x11}}, {1, 0x00, Bytes{0x98, 0x18, 0x80, 0x11}}}},
      {"44", {{4, 0, std::nullopt}}},
      {"41 0C", {{1, 0x0C, std::nullopt}}},
      {"7F 01 12", {{0x3F, 0, Bytes{0x01, 0x12}}}},
      {"41 00 BE 3E B8 11\rSEARCHING...", {{1, 0x00, Bytes{0xBE, 0x3E, 0xB8, 0x11}}}},
      // A maker's data identifier is both bytes of the PID; a local identifier one.
      {"62 F4 0D 02 58", {{0x22, 0xF40D, Bytes{0x02, 0x58}}}},
      {"62 F4 0D", {{0x22, 0xF40D, std::nullopt}}},
      {"61 0A 01 2C", {{0x21, 0x0A, Bytes{0x01, 0x2C}}}},
  };
  for (const auto& [text, expected] : cases) {
    auto list = parse(text);
    ASSERT_TRUE(list) << text;
    // The sizes must agree before the loop indexes both lists; a failed ASSERT leaves the whole
    // test, so later rows are not run.
    ASSERT_EQ(list->size(), expected.size()) << text;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto& record = *(*list)[i];
      EXPECT_EQ(record.mode(), expected[i].mode) << text;
      EXPECT_EQ(record.pid(), expected[i].pid) << text;
      EXPECT_EQ(record.data(), expected[i].data) << text;
      EXPECT_EQ(record.scanToolName(), "ELM327");
      EXPECT_EQ(record.protocol(), kScanToolProtocolCAN11bit500KB);
    }
  }
  auto rpm = parse("41 0C 1A F8");
  // rawData() keeps the service and PID bytes that data() strips.
  EXPECT_EQ((*rpm)[0]->rawData(), (Bytes{0x41, 0x0C, 0x1A, 0xF8}));
}

// With spaces off (AT S0) the same replies come without blanks; they read as the spaced ones.
TEST(ELM327ResponseParser, RepliesWithoutSpacesReadAsWithSpaces) {
  const std::pair<std::string, std::string> layouts[] = {
      {"410C1AF8", "41 0C 1A F8"},
      {"4100BE3EB811\r410098188011", "41 00 BE 3E B8 11\r41 00 98 18 80 11"},
      {"410C", "41 0C"},
      {"7F0112", "7F 01 12"},
      {"43020133024400", "43 02 01 33 02 44 00"},
      {"00A\r0:430401330244\r1:0301C105000000", "00A\r0: 43 04 01 33 02 44\r1: 03 01 C1 05 00 00 00"},
      {"014\r0:490201314434\r1:47503030523535\r2:42313233343536",
       "014\r0: 49 02 01 31 44 34\r1: 47 50 30 30 52 35 35\r2: 42 31 32 33 34 35 36"},
      {"4100BE3EB811\rSEARCHING...", "41 00 BE 3E B8 11\rSEARCHING..."},
  };
  // Each pair is compared with its spaced twin, not with literal bytes, so an error common to both
  // layouts would pass here. The literal check after the loop pins one case down.
  for (const auto& [compact, spaced] : layouts) {
    auto withoutSpaces = parse(compact);
    auto withSpaces = parse(spaced);
    ASSERT_TRUE(withSpaces) << spaced;
    ASSERT_TRUE(withoutSpaces) << compact;
    ASSERT_EQ(withoutSpaces->size(), withSpaces->size()) << compact;
    for (std::size_t i = 0; i < withSpaces->size(); ++i) {
      EXPECT_EQ((*withoutSpaces)[i]->rawData(), (*withSpaces)[i]->rawData()) << compact;
      EXPECT_EQ((*withoutSpaces)[i]->data(), (*withSpaces)[i]->data()) << compact;
      EXPECT_EQ((*withoutSpaces)[i]->pid(), (*withSpaces)[i]->pid()) << compact;
    }
  }
  EXPECT_EQ((*parse("410C1AF8"))[0]->data(), (Bytes{0x1A, 0xF8}));
  // Cut short, odd, or run into other text: no record in either layout.
  for (const char* text : {"410C1", "410C1AF", "410C1A>F8", "410CZZ", "410C1AF8X"}) {
    LogCapture log;
    EXPECT_FALSE(parse(text)) << text;
    EXPECT_TRUE(log.contains("not whole hex byte pairs")) << text;
  }
}

TEST(ELM327ResponseParser, RefusedTextsGiveNoneWithOneErrorLine) {
  for (const char* text : {"NO DATA", "?", "CAN ERROR", "UNABLE TO CONNECT", "STOPPED", "BUFFER FULL", ""}) {
    // A new capture for each text, so that the count of one error line belongs to this text alone.
    LogCapture log;
    EXPECT_FALSE(parse(text)) << text;
    EXPECT_EQ(log.count("[ERROR]"), 1u) << text;
    EXPECT_TRUE(log.contains("Error in parse string or non-data response"));
  }
  // Order matters: the same status line after the data is tolerated, but in front it refuses the
  // whole reply, even though a good line follows.
  EXPECT_FALSE(parse("SEARCHING...\r41 00 BE 3E B8 11")) << "the driver asks again";
}

TEST(ELM327ResponseParser, ALineThatIsNotWholeHexPairsGivesNoRecord) {
  // "41 0C 1AF8" is all hex digits, yet it is refused: a line is either spaced throughout or not
  // at all, and mixing the two counts as damage.
  for (const char* text : {"41 0C 1", "41 0C 1A F", "41 0C 1A>F8", "41 0C 1AF8", "41 0C ZZ"}) {
    LogCapture log;
    EXPECT_FALSE(parse(text)) << text;
    EXPECT_TRUE(log.contains("not whole hex byte pairs")) << text;
  }
  // One unit's line is cut: the other unit's record still arrives.
  auto list = parse("41 0D 32\r41 0D 3");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0]->data(), Bytes{0x32});
}

TEST(ELM327ReplyShapes, EachInitialisationStepKnowsItsReply) {
  using namespace elm327shapes;
  EXPECT_TRUE(isIdentification("ELM327 v1.5"));
  EXPECT_TRUE(isIdentification("OBDII v2.1"));
  // Mostly replies that belong to other steps or report a failure; none may pass for the adapter's
  // identification.
  for (const char* other : {"OK", "A6", "6", "41 00 BE 3E B8 11", "?", "NO DATA", "SEARCHING...", "STOPPED", ""}) {
    EXPECT_FALSE(isIdentification(other)) << other;
  }
  EXPECT_TRUE(isOk("OK"));
  EXPECT_FALSE(isOk("ELM327 v1.5"));
  EXPECT_EQ(protocolNumber("A6"), 6);
  EXPECT_EQ(protocolNumber("6"), 6);
  // The first A is a prefix and the second is the hex digit, hence 10. A lone digit is read
  // without a prefix.
  EXPECT_EQ(protocolNumber("AA"), 10);
  // Zero is a real answer here, distinct from no value, which is what the loop below expects.
  EXPECT_EQ(protocolNumber("A0"), 0);
  for (const char* other : {"41 00 BE 3E B8 11", "OK", "A66", "ELM327 v1.5", ""}) EXPECT_FALSE(protocolNumber(other)) << other;
  EXPECT_TRUE(isVoltage("12.6V"));
  EXPECT_FALSE(isVoltage("41 0C 0E DD"));
  EXPECT_FALSE(isVoltage("V"));

  auto bitmap = parse("41 00 BE 3E B8 11\r41 00 98 18 80 11");
  ASSERT_TRUE(bitmap);
  EXPECT_TRUE(isBitmapReply(*bitmap, 0x00));
  EXPECT_FALSE(isBitmapReply(*bitmap, 0x20)) << "the answer to another group";
  // Two bitmap bytes arrive where the full replies above carry four.
  EXPECT_FALSE(isBitmapReply(*parse("41 00 BE 3E"), 0x00)) << "too short";
}

TEST(ELM327ResponseParser, TroubleCodeListsOnCanAndKLine) {
  // K-line and J1850: three codes per line, padded, no count byte.
  auto kline = parse("43 01 33 00 00 00 00", kScanToolProtocolISO9141Keywords0808);
  ASSERT_TRUE(kline);
  EXPECT_EQ((*kline)[0]->mode(), 3u);
  EXPECT_EQ((*kline)[0]->pid(), 0u);
  EXPECT_EQ((*kline)[0]->data(), (Bytes{0x01, 0x33, 0x00, 0x00, 0x00, 0x00}));

  // CAN: a count byte follows the service; only the counted pairs are codes.
  auto can = parse("43 02 01 33 02 44 00", kScanToolProtocolCAN11bit500KB);
  ASSERT_TRUE(can);
  // The count 2 keeps two pairs, four bytes, so the trailing 00 is dropped from data and remains
  // only in rawData.
  EXPECT_EQ((*can)[0]->data(), (Bytes{0x01, 0x33, 0x02, 0x44}));
  EXPECT_EQ((*can)[0]->rawData(), (Bytes{0x43, 0x02, 0x01, 0x33, 0x02, 0x44, 0x00}));

  // CAN, more than one frame: the byte count, then numbered frames, joined into one record.
  auto multi = parse("00A\r0: 43 04 01 33 02 44\r1: 03 01 C1 05 00 00 00", kScanToolProtocolCAN11bit500KB);
  ASSERT_TRUE(multi);
  ASSERT_EQ(multi->size(), 1u);
  EXPECT_EQ((*multi)[0]->mode(), 3u);
  // 00A announces 10 bytes: six come from frame 0 and four from frame 1, whose last three zeros
  // are padding. Without 43 and the count 04, eight bytes remain, which is four codes.
  EXPECT_EQ((*multi)[0]->data(), (Bytes{0x01, 0x33, 0x02, 0x44, 0x03, 0x01, 0xC1, 0x05}));

  auto vin = parse("014\r0: 49 02 01 31 44 34\r1: 47 50 30 30 52 35 35\r2: 42 31 32 33 34 35 36");
  ASSERT_TRUE(vin);
  ASSERT_EQ(vin->size(), 1u);
  // The announced length is 0x14, or 20 bytes, filled exactly by frames of 6, 7 and 7.
  EXPECT_EQ((*vin)[0]->rawData()->size(), 0x14u);
  EXPECT_EQ((*vin)[0]->mode(), 9u);
}

TEST(ELM327ResponseParser, LongLinesAreCutAndNeverOverrun) {
  std::string text = "41 00";
  for (int i = 0; i < 400; ++i) text += " FF";
  auto list = parse(text);
  ASSERT_TRUE(list);
  // The line holds 402 byte pairs; the record stops at 256 and is still delivered, not refused.
  EXPECT_EQ((*list)[0]->rawData()->size(), 256u);
}
