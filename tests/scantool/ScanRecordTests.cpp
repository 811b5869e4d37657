#include <gtest/gtest.h>

#include <chrono>

#include "scantool/ScanToolCommand.h"
#include "scantool/ScanToolResponse.h"
#include "scantool/ScanToolResponseParser.h"

namespace {
double now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

TEST(ScanToolResponse, NewRecordAndModeBit) {
  ScanToolResponse fresh;
  EXPECT_NEAR(fresh.timestamp(), now(), 2.0);
  EXPECT_EQ(fresh.mode(), 0u);
  EXPECT_EQ(fresh.protocol(), 0);
  for (double field : {fresh.latitude(), fresh.longitude(), fresh.altitude(), fresh.horizontalAccuracy(),
                       fresh.verticalAccuracy(), fresh.gpsSpeed()}) {
    EXPECT_EQ(field, -1.0);
  }
  const std::pair<unsigned, unsigned> modes[] = {{0x41, 1}, {1, 0x41}, {0x43, 3}, {0x44, 4}, {0x47, 7}, {0x7F, 0x3F}};
  for (auto [sent, stored] : modes) {
    fresh.setMode(sent);
    EXPECT_EQ(fresh.mode(), stored) << sent;
  }
  fresh.updateLocation(std::nullopt);
  EXPECT_EQ(fresh.latitude(), -1.0);
  fresh.updateLocation(Position{51.5, -0.12, 30.0, 5.0, 8.0, 13.9, 0});
  EXPECT_EQ(fresh.latitude(), 51.5);
  EXPECT_EQ(fresh.gpsSpeed(), 13.9);
  EXPECT_EQ(fresh.verticalAccuracy(), 8.0);
}

TEST(ScanToolResponse, ArchiveRoundTripIsExact) {
  ScanToolResponse reply;
  reply.setScanToolName(std::string("ELM327"));
  reply.setProtocol(128);
  reply.setMode(0x41);
  reply.setPid(0x0C);
  reply.setData(Bytes{0x1A, 0xF8});
  reply.setRawData(Bytes{0x41, 0x0C, 0x1A, 0xF8});
  reply.setEcuAddress(0x7E8);

  KeyedArchive coder;
  reply.encodeWithCoder(coder);
  auto parsed = KeyedArchive::parse(coder.serialize());
  ASSERT_TRUE(parsed);
  auto decoded = ScanToolResponse::initWithCoder(*parsed);
  EXPECT_EQ(*decoded, reply);
  EXPECT_EQ(decoded->mode(), 1u);
  EXPECT_EQ(decoded->latitude(), -1.0);

  ScanToolResponse bare;  // no name, no bytes, a position
  bare.updateLocation(Position{0.1 + 0.2, 1e-300, -3.5, 4, 5, 6, 0});
  KeyedArchive bareCoder;
  bare.encodeWithCoder(bareCoder);
  EXPECT_EQ(*ScanToolResponse::initWithCoder(*KeyedArchive::parse(bareCoder.serialize())), bare);
}

TEST(ScanToolResponse, JsonFormHasSeventeenMembersWithBase64Bytes) {
  ScanToolResponse reply;
  reply.setScanToolName(std::string("ELM327"));
  reply.setMode(0x41);
  reply.setPid(0x0C);
  reply.setData(Bytes{0x1A, 0xF8});
  reply.setRawData(Bytes{0x41, 0x0C, 0x1A, 0xF8});
  auto json = reply.proxyForJson();
  EXPECT_EQ(json.size(), 17u);
  EXPECT_EQ(json["scanTool"], "ELM327");
  EXPECT_EQ(json["rawPacket"], "QQwa+A==");
  EXPECT_EQ(json["data"], "Gvg=");
  EXPECT_EQ(json["service"], 1);
  EXPECT_EQ(json["pid"], 12);
  EXPECT_EQ(json["timestamp"].get<double>(), reply.timestamp());

  auto empty = ScanToolResponse().proxyForJson();
  EXPECT_EQ(empty.size(), 17u);
  EXPECT_EQ(empty["scanTool"], "");
  EXPECT_EQ(empty["rawPacket"], "");
  EXPECT_EQ(empty["data"], "");
}

TEST(ScanToolCommand, PayloadIsACopy) {
  ScanToolCommand command;
  Bytes payload{1, 2, 3};
  command.setData(payload);
  payload[0] = 9;
  EXPECT_EQ(command.payload(), (Bytes{1, 2, 3}));
}

TEST(ScanToolResponseParser, NullBufferKeepsThePreviousOne) {
  std::uint8_t buffer[4] = {1, 2, 3, 4};
  ScanToolResponseParser parser(buffer, 4);
  parser.setBytes(nullptr, 99);
  EXPECT_EQ(parser.bytes(), buffer);
  EXPECT_EQ(parser.length(), 4u);
}
