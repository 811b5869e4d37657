#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "platform/Files.h"
#include "storage/UploadFile.h"
#include "tests/support/TestSupport.h"

namespace {

// A reply whose every real number is the given value (the time stamp only comes in
// through the archive form, as it does for replies read back after a restart).
ScanToolResponsePtr replyWithDoubles(double value) {
  KeyedArchive coder;
  ScanToolResponse().encodeWithCoder(coder);
  KeyedArchive changed;
  for (const char* key : {"Timestamp", "Latitude", "Longitude", "Altitude", "HorizontalAccuracy",
                          "VerticalAccuracy", "GPSSpeed"}) {
    changed.encodeDouble(key, value);
  }
  KeyedArchive merged;
  for (const auto& entry : coder.entries()) {
    if (entry.type == KeyedArchive::Type::Double) continue;
    if (!entry.keyed) merged.encodeBytes(std::nullopt);
    else if (entry.type == KeyedArchive::Type::Int32) merged.encodeInt32(entry.key, 0);
    else if (entry.type == KeyedArchive::Type::Bool) merged.encodeBool(entry.key, false);
    else merged.encodeText(entry.key, std::nullopt);
  }
  for (const auto& entry : changed.entries()) merged.encodeDouble(entry.key, std::get<double>(entry.value));
  return ScanToolResponse::initWithCoder(merged);
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

TEST(UploadFile, RealNumbersReadBackAsTheSameDouble) {
  const double awkward[] = {
      0.1 + 0.2,
      1.0 / 3.0,
      -1.0,
      0.0,
      -0.0,
      1275395696.123456789,
      2.0 / 3.0 * 1e9,
      std::nextafter(1.0, 2.0),
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(),
      std::numeric_limits<double>::epsilon(),
      9007199254740993.0,  // 2^53 + 1 rounds to an even neighbour; whatever it is must survive
      123456789012345678.0,
      5e-324 * 3,
      48.858370123456789,
      -122.419415987654321,
  };
  for (double value : awkward) {
    SCOPED_TRACE(value);
    std::string text = uploadJsonText({replyWithDoubles(value)});
    auto parsed = nlohmann::json::parse(text);
    for (const char* key :
         {"timestamp", "latitude", "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy", "gpsSpeed"}) {
      ASSERT_TRUE(parsed[0][key].is_number_float()) << key << " in " << text;
      EXPECT_EQ(bits(parsed[0][key].get<double>()), bits(value)) << key << " in " << text;
    }
  }
}

TEST(UploadFile, CompactArrayOfSeventeenMembersWithEmptyStringsForMissingTexts) {
  EXPECT_EQ(uploadJsonText({}), "[]");

  auto full = std::make_shared<ScanToolResponse>();
  full->setScanToolName(std::string("ELM327"));
  full->setRawData(Bytes{0x41, 0x0C, 0x1A, 0xF8});
  full->setData(Bytes{0x1A, 0xF8});
  full->setMode(0x41);
  full->setPid(0x0C);
  full->setProtocol(6);
  auto bare = std::make_shared<ScanToolResponse>();  // no name, no raw bytes, no data
  std::string text = uploadJsonText({full, bare});

  EXPECT_EQ(text.find_first_of(" \n\r\t"), std::string::npos) << text;
  auto parsed = nlohmann::json::parse(text);
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 2u);
  const std::vector<std::string> members = {"scanTool", "protocol", "rawPacket", "timestamp", "priority",
                                            "targetAddress", "ecuAddress", "service", "pid", "crc", "data",
                                            "latitude", "longitude", "altitude", "horizontalAccuracy",
                                            "verticalAccuracy", "gpsSpeed"};
  for (const auto& object : parsed) {
    ASSERT_EQ(object.size(), 17u);
    for (const auto& member : members) EXPECT_TRUE(object.contains(member)) << member;
  }
  EXPECT_EQ(parsed[0]["scanTool"], "ELM327");
  EXPECT_EQ(parsed[0]["rawPacket"], "QQwa+A==");
  EXPECT_EQ(parsed[0]["data"], "Gvg=");
  EXPECT_EQ(parsed[0]["service"], 1);
  EXPECT_EQ(parsed[0]["pid"], 12);
  EXPECT_EQ(parsed[0]["protocol"], 6);
  EXPECT_EQ(parsed[1]["scanTool"], "");
  EXPECT_EQ(parsed[1]["rawPacket"], "");
  EXPECT_EQ(parsed[1]["data"], "");
  EXPECT_EQ(parsed[1]["latitude"], -1.0);
}

TEST(UploadFile, StringsAreEscapedAndStayUtf8) {
  struct Case {
    std::string name, written, readBack;
  };
  const Case cases[] = {
      {"say \"hi\"", R"("say \"hi\"")", "say \"hi\""},
      {"back\\slash", R"("back\\slash")", "back\\slash"},
      {"tab\tnew\nret\r", R"("tab\tnew\nret\r")", "tab\tnew\nret\r"},
      {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")", std::string("nul\0bell\x07", 9)},
      {"\b\f", R"("\b\f")", "\b\f"},
      {"Citro\xC3\xABn \xE2\x82\xAC", "\"Citro\xC3\xABn \xE2\x82\xAC\"", "Citro\xC3\xABn \xE2\x82\xAC"},
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\"", "bad \xEF\xBF\xBD byte"},  // not UTF-8: U+FFFD
  };
  for (const auto& c : cases) {
    auto reply = std::make_shared<ScanToolResponse>();
    reply->setScanToolName(c.name);
    std::string text = uploadJsonText({reply});
    EXPECT_NE(text.find("\"scanTool\":" + c.written), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(text)[0]["scanTool"], c.readBack);
  }
}

TEST(UploadFile, NamesAreUtcWithASuffixForLaterAttemptsInTheSameSecond) {
  EXPECT_EQ(uploadFileName(1275395696, 1), "SerializedScanToolResponses-2010-06-01 12:34:56 +0000.json");
  EXPECT_EQ(uploadFileName(1275395696, 2), "SerializedScanToolResponses-2010-06-01 12:34:56 +0000-2.json");
  EXPECT_EQ(uploadFileName(1275395696, 17), "SerializedScanToolResponses-2010-06-01 12:34:56 +0000-17.json");
}

// The uploader's one read of a file: what it sends is the file as it is, and only a list
// of replies; a file that cannot be read gives nothing to send.
TEST(UploadFile, ReadForSendingGivesTheBytesOfAListOfRepliesOnly) {
  using Verdict = UploadFileForSending::Verdict;
  TemporaryHome home;
  const std::string replies = uploadJsonText({std::make_shared<ScanToolResponse>()});
  const struct {
    const char* label;
    std::optional<std::string> text;  // none: no file
    Verdict verdict;
  } cases[] = {
      {"replies", replies, Verdict::Replies},
      {"empty list", std::string("[]"), Verdict::Replies},
      {"cut short", replies.substr(0, replies.size() / 2), Verdict::NotReplies},
      {"foreign list", std::string("[1,2,3]"), Verdict::NotReplies},
      {"missing", std::nullopt, Verdict::Unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto path = home.root() / (std::string(c.label) + ".json");
    if (c.text) {
      ASSERT_TRUE(writeFileAtomically(path, *c.text));
    }
    auto read = readUploadFileForSending(path);
    EXPECT_EQ(read.verdict, c.verdict);
    EXPECT_EQ(read.bytes, c.verdict == Verdict::Replies ? Bytes(c.text->begin(), c.text->end()) : Bytes{});
  }

  // Longer than any upload file: judged by its size (a sparse file, never read).
  auto huge = home.root() / "huge.json";
  ASSERT_TRUE(writeFileAtomically(huge, std::string("[")));
  std::filesystem::resize_file(huge, kUploadFileBounds.maxBytes + 1);
  EXPECT_EQ(readUploadFileForSending(huge).verdict, Verdict::NotReplies);
}
