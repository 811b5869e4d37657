#include <gtest/gtest.h>

#include "scantool/ScanTool.h"
#include "scantool/golink/GoLink.h"
#include "scantool/golink/GoLinkCommand.h"
#include "scantool/golink/GoLinkResponseParser.h"
#include "tests/support/TestSupport.h"

namespace {

Bytes bytesOf(const ScanToolCommandPtr& command) { return command ? command->data() : Bytes{}; }

}  // namespace

TEST(GoLinkCommand, RequestFramesByteForByte) {
  struct Case {
    const char* what;
    ScanToolCommandPtr command;
    Bytes expected;
  };
  const Case cases[] = {
      {"bus-type request", GoLinkCommand::commandForReadProtocol(), {0x07, 0x00, 0x01, 0x01}},
      {"engine speed", GoLinkCommand::commandForModePidData(0x01, 0x0C, std::nullopt), {0x07, 0xDF, 0x02, 0x01, 0x0C}},
      {"bitmap 20", GoLinkCommand::commandForModePidData(0x01, 0x20, std::nullopt), {0x07, 0xDF, 0x02, 0x01, 0x20}},
      {"last PID of the table", GoLinkCommand::commandForModePidData(0x01, 0xC4, std::nullopt), {0x07, 0xDF, 0x02, 0x01, 0xC4}},
      {"PID above the table", GoLinkCommand::commandForModePidData(0x01, 0xC5, std::nullopt), {0x07, 0xDF, 0x01, 0x01}},
      {"stored codes (no PID)", GoLinkCommand::commandForModePidData(0x03, 255, std::nullopt), {0x07, 0xDF, 0x01, 0x03}},
      {"service out of range", GoLinkCommand::commandForModePidData(0x22, 0x0C, std::nullopt), {0x07, 0xDF, 0x02, 0x01, 0x0C}},
      {"six payload bytes", GoLinkCommand::commandForModePidData(0x01, 0x0C, Bytes{1, 2, 3, 4, 5, 6}),
       {0x07, 0xDF, 0x08, 0x01, 0x0C, 1, 2, 3, 4, 5, 6}},
      {"freeze frame 0", GoLinkCommand::commandForModePidData(0x02, 0x0C, Bytes{0x00}), {0x07, 0xDF, 0x03, 0x02, 0x0C, 0x00}},
      {"a MID above 78", GoLinkCommand::commandForModePidData(0x06, 0xA2, std::nullopt), {0x07, 0xDF, 0x02, 0x06, 0xA2}},
      {"the VIN", GoLinkCommand::commandForModePidData(0x09, 0x02, std::nullopt), {0x07, 0xDF, 0x02, 0x09, 0x02}},
      {"permanent codes (no PID)", GoLinkCommand::commandForModePidData(0x0A, 255, std::nullopt), {0x07, 0xDF, 0x01, 0x0A}},
  };
  for (const auto& c : cases) EXPECT_EQ(bytesOf(c.command), c.expected) << c.what;
}

TEST(GoLinkCommand, FieldsAndRefusedPayload) {
  auto command = GoLinkCommand::commandForModePidData(0x03, 255, std::nullopt);
  EXPECT_EQ(command->mode(), 0x03);
  EXPECT_EQ(command->pid(), 1);  // a PID that is not sent reads as 1
  auto busType = GoLinkCommand::commandForReadProtocol();
  EXPECT_EQ(busType->mode(), 255);
  EXPECT_EQ(busType->pid(), 255);

  LogCapture log;
  EXPECT_EQ(GoLinkCommand::commandForModePidData(0x01, 0x0C, Bytes(7, 0)), nullptr);
  EXPECT_TRUE(log.contains("[ERROR]") && log.contains("Invalid command data specified"));

  GoLinkCommand empty;  // a frame without data sends nothing
  EXPECT_TRUE(empty.data().empty());
  EXPECT_TRUE(log.contains("Request frame contains no data (requestLength=3)"));
}

// The records of the diagnostic services keep the bytes after the service byte, as stored codes do.
TEST(GoLinkResponseParser, DiagnosticServicesKeepTheirData) {
  std::uint8_t buffer[] = {0x00, 0xE8, 0x06, 0x49, 0x02, 0x01, 0x31, 0x46, 0x41,  // a VIN's start
                           0x00, 0xE8, 0x04, 0x4A, 0x01, 0x04, 0x20,              // permanent codes
                           0x00, 0xE8, 0x05, 0x42, 0x02, 0x00, 0x03, 0x01,        // freeze frame 0's code
                           0x00, 0xE8, 0x04, 0x46, 0x21, 0x80, 0x1E};             // monitor results
  GoLinkResponseParser parser(buffer, sizeof buffer);
  auto records = parser.parseResponse(kScanToolProtocolCAN11bit500KB);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  const std::pair<std::uint32_t, Bytes> expected[] = {{0x09, {0x02, 0x01, 0x31, 0x46, 0x41}},
                                                      {0x0A, {0x01, 0x04, 0x20}},
                                                      {0x02, {0x02, 0x00, 0x03, 0x01}},
                                                      {0x06, {0x21, 0x80, 0x1E}}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*records)[i]->mode(), expected[i].first);
    EXPECT_EQ((*records)[i]->data(), expected[i].second) << i;
  }
}

TEST(GoLinkResponseParser, DataFramesOfSeveralUnitsInOneRead) {
  std::uint8_t buffer[] = {0x00, 0xE8, 0x04, 0x41, 0x0C, 0x1A, 0xF8,   // engine: 01 0C
                           0x00, 0xE9, 0x04, 0x41, 0x0C, 0x0B, 0xB8,   // gearbox: 01 0C
                           0x00, 0xE8, 0x05, 0x43, 0x01, 0x33, 0x04,   // stored codes
                           0x20,
                           0x00, 0xE8, 0x04, 0x41};                    // cut short
  LogCapture log;
  GoLinkResponseParser parser(buffer, sizeof buffer);
  auto records = parser.parseResponse(kScanToolProtocolCAN11bit500KB);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0]->mode(), 1u);
  EXPECT_EQ((*records)[0]->pid(), 0x0Cu);
  EXPECT_EQ((*records)[0]->data(), (Bytes{0x1A, 0xF8}));
  EXPECT_EQ((*records)[0]->rawData(), (Bytes{0x41, 0x0C, 0x1A, 0xF8}));
  EXPECT_EQ((*records)[0]->scanToolName(), std::optional<std::string>("GoLink"));
  EXPECT_EQ((*records)[0]->protocol(), kScanToolProtocolCAN11bit500KB);
  EXPECT_EQ((*records)[1]->data(), (Bytes{0x0B, 0xB8}));
  EXPECT_EQ((*records)[2]->mode(), 3u);
  EXPECT_EQ((*records)[2]->data(), (Bytes{0x01, 0x33, 0x04, 0x20}));
  EXPECT_TRUE(log.contains("Dropping incomplete frame. Expecting 7, bytesRemaining 4"));
}

TEST(GoLinkResponseParser, TooLittleIsNoReply) {
  std::uint8_t header[] = {0x00, 0xE8, 0x04};
  std::uint8_t noPid[] = {0x00, 0xE8, 0x01, 0x41};  // service 1 without its PID
  LogCapture log;
  EXPECT_FALSE(GoLinkResponseParser(header, sizeof header).parseResponse(0));
  EXPECT_TRUE(log.contains("Incomplete frame, size = 3"));
  auto records = GoLinkResponseParser(noPid, sizeof noPid).parseResponse(0);
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
}

TEST(GoLink, ProtocolMapCoversEveryBusType) {
  const int expected[] = {128, 512, 64, 256, 32, 16, 4, 8, 1, 2};
  for (int busType = 0; busType < kGoLinkBusTypeCount; ++busType) {
    EXPECT_EQ(_golink_protocol_map[busType], expected[busType]) << busType;
  }
  auto tool = ScanTool::scanToolForDeviceType(kScanToolDeviceTypeGoLink);
  ASSERT_TRUE(tool);
  EXPECT_TRUE(tool->isEAScanTool());
  EXPECT_EQ(tool->scanToolName(), "GoLink");
  EXPECT_EQ(tool->scanToolDeviceType(), kScanToolDeviceTypeGoLink);
  EXPECT_EQ(std::dynamic_pointer_cast<GoLink>(tool)->protocolString(), kGoLinkProtocolString);
}
