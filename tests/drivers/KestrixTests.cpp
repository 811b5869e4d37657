// The Kestrix driver: command bytes, reply decoding, and whole scans against the
// simulator's server over loopback TCP.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "scantool/kestrix/KestrixWifi.h"
#include "tests/drivers/DriverTestSupport.h"
#include "tools/kestrix-sim/KestrixServer.h"

using namespace drivertest;

namespace {

// Goes through the same device-type factory as any other caller. The cast gives null if the
// factory hands back another type, which BytesOfEveryCode asserts before the rest of its checks.
std::shared_ptr<KestrixWifi> kestrixTool() {
  return std::dynamic_pointer_cast<KestrixWifi>(ScanTool::scanToolForDeviceType(kScanToolDeviceTypeKestrixWifi));
}

// The simulator's server on a free loopback port, serving on a thread of its own.
struct KestrixRig {
  // Port 0 leaves the choice of port to the system, so the real number has to be read back with
  // server.port() before the tool can be pointed at it.
  explicit KestrixRig(const simcar::CarProfile& profile) : car(profile, 1), server(car, 0) {
    // The thread keeps a pointer to this rig, so the rig must stay at one address while it runs.
    serving = std::jthread([this](std::stop_token stop) { server.run(stop); });
    tool = kestrixTool();
    tool->setHost("127.0.0.1");
    tool->setPort(server.port());
  }
  simcar::SimulatedCar car;
  kestrixsim::KestrixServer server;
  // Declared after car and server on purpose: members die in reverse order, so the jthread is
  // asked to stop and joined while the server it runs still exists.
  std::jthread serving;
  std::shared_ptr<KestrixWifi> tool;
};

// The parser is given a pointer into frame, not a container. Frame is taken by value and lives
// until the function returns, so the bytes outlast the parsing.
std::optional<ScanToolResponseList> parse(Bytes frame, int protocol) {
  KestrixWifiResponseParser parser(frame.data(), frame.size());
  return parser.parseResponse(protocol);
}

}  // namespace

TEST(KestrixWifiCommand, BytesOfEveryCode) {
  auto tool = kestrixTool();
  ASSERT_TRUE(tool);
  struct Case {
    const char* what;
    ScanToolCommandPtr command;
    Bytes expected;
  };
  // The first byte is the command code. An OBD-II request (0x02) is followed by mode and PID, then
  // by the payload if there is one. The 0xFF passed as PID with mode 0x03 goes out unchanged.
  const Case cases[] = {
      {"ping", tool->commandForPing(), {0x01}},
      {"OBD-II request", tool->commandForGenericOBDPidData(0x01, 0x0C, std::nullopt), {0x02, 0x01, 0x0C}},
      {"OBD-II request with payload", tool->commandForGenericOBDPidData(0x01, 0x0C, Bytes{0xAA, 0xBB}), {0x02, 0x01, 0x0C, 0xAA, 0xBB}},
      {"stored codes", tool->commandForGenericOBDPidData(0x03, 0xFF, std::nullopt), {0x02, 0x03, 0xFF}},
      {"read serial number", tool->commandForReadSerialNumber(), {0x03}},
      {"read version", tool->commandForReadVersionNumber(), {0x04}},
      {"read protocol", tool->commandForReadProtocol(), {0x05}},
      {"read chip id", tool->commandForReadChipID(), {0x06}},
      {"automatic search", tool->commandForSetAutoSearchMode(), {0x07}},
      {"set serial number", tool->commandForSetSerialNumber(), {0x09}},
      {"several control units", tool->commandForTestForMultipleECUs(), {0x0A}},
      {"start protocol search", tool->commandForStartProtocolSearch(), {0x0B}},
      {"battery voltage", tool->commandForGetBatteryVoltage(), {0x0C}},
  };
  for (const auto& c : cases) {
    // Must stop the test here, because the next line dereferences the command.
    ASSERT_TRUE(c.command) << c.what;
    EXPECT_EQ(c.command->data(), c.expected) << c.what;
  }
  EXPECT_EQ(tool->scanToolDeviceType(), kScanToolDeviceTypeKestrixWifi);
  EXPECT_TRUE(tool->isWifiScanTool());
}

TEST(KestrixWifiResponseParser, DecodesEachBusFamily) {
  // 02 06 length, then the bus message.
  auto can11 = parse({0x02, 0x06, 0x06, 0x07, 0xE8, 0x41, 0x0C, 0x1A, 0xF8}, kScanToolProtocolCAN11bit500KB);
  ASSERT_TRUE(can11);
  ASSERT_EQ(can11->size(), 1u);
  const auto& a = *can11->front();
  // The two address bytes 07 E8 join to 0x7E8. The service byte 0x41 is the request's mode plus
  // 0x40, so mode() is 1; 0x0C is the PID and the last two bytes are the data.
  EXPECT_EQ(a.ecuAddress(), 0x7E8u);
  EXPECT_EQ(a.mode(), 1u);
  EXPECT_EQ(a.pid(), 0x0Cu);
  EXPECT_EQ(a.data(), (Bytes{0x1A, 0xF8}));
  // The raw data is the bus message alone: the three leading frame bytes (command, status, length)
  // are gone, the address bytes stay.
  EXPECT_EQ(a.rawData(), (Bytes{0x07, 0xE8, 0x41, 0x0C, 0x1A, 0xF8}));
  EXPECT_EQ(a.protocol(), kScanToolProtocolCAN11bit500KB);
  EXPECT_EQ(a.scanToolName(), std::optional<std::string>("Kestrix"));

  auto can29 = parse({0x02, 0x06, 0x07, 0x18, 0xDA, 0xF1, 0x10, 0x41, 0x0D, 0x32}, kScanToolProtocolCAN29bit500KB);
  ASSERT_TRUE(can29);
  // The 29-bit header 18 DA F1 10 splits into priority 0x18, target 0xF1 and source 0x10; the
  // source is the answering unit.
  EXPECT_EQ(can29->front()->ecuAddress(), 0x10u);
  EXPECT_EQ(can29->front()->targetAddress(), 0xF1u);
  EXPECT_EQ(can29->front()->priority(), 0x18u);
  EXPECT_EQ(can29->front()->data(), (Bytes{0x32}));

  // Priority, target, source, service reply, checksum (the sum of the bytes before it).
  std::uint8_t sum = static_cast<std::uint8_t>(0x48 + 0x6B + 0x10 + 0x41 + 0x0D + 0x32);
  // The bytes add up to 0x143 and the cast keeps the low byte, so sum is 0x43. The length 7 counts
  // the checksum too, yet data() below must not contain it.
  auto kline = parse({0x02, 0x06, 0x07, 0x48, 0x6B, 0x10, 0x41, 0x0D, 0x32, sum}, kScanToolProtocolISO9141Keywords0808);
  ASSERT_TRUE(kline);
  EXPECT_EQ(kline->front()->ecuAddress(), 0x10u);
  EXPECT_EQ(kline->front()->targetAddress(), 0x6Bu);
  EXPECT_EQ(kline->front()->priority(), 0x48u);
  EXPECT_EQ(kline->front()->crc(), sum);
  EXPECT_EQ(kline->front()->pid(), 0x0Du);
  EXPECT_EQ(kline->front()->data(), (Bytes{0x32}));
}

TEST(KestrixWifiResponseParser, WhatIsNoReply) {
  LogCapture log;
  // Each frame breaks one condition: no bytes at all, a status other than 0x06, a first byte other
  // than 0x02, a length of only 2, a length of 6 with 3 bytes present, and a 29-bit header one
  // byte short of its four.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"refused", {0x02, 0x15, 0x00}},
      {"another command's reply", {0x05, 0x06, 0x01, 0x08}},
      {"too short a message", {0x02, 0x06, 0x02, 0x07, 0xE8}},
      {"cut short", {0x02, 0x06, 0x06, 0x07, 0xE8, 0x41}},
      {"header without service", {0x02, 0x06, 0x03, 0x18, 0xDA, 0xF1}},
  };
  for (const auto& [what, frame] : cases) EXPECT_FALSE(parse(frame, kScanToolProtocolCAN29bit500KB)) << what;
  // The K-line message from the test above with its last byte 0x00 in place of 0x43. The log check
  // shows that it was turned down for the checksum and not for its shape.
  EXPECT_FALSE(parse({0x02, 0x06, 0x07, 0x48, 0x6B, 0x10, 0x41, 0x0D, 0x32, 0x00}, kScanToolProtocolJ1850VPW));
  EXPECT_TRUE(log.contains("Checksum mismatch"));
  // This very frame decodes as 11-bit CAN above. Without a protocol the parser has no header
  // layout to apply, so it must give nothing.
  EXPECT_FALSE(parse({0x02, 0x06, 0x06, 0x07, 0xE8, 0x41, 0x0C, 0x1A, 0xF8}, kScanToolProtocolNone));
}

TEST(KestrixScan, HandshakeAndDataScan) {
  struct Case {
    int protocolNumber;
    int code;
    std::uint32_t ecuAddress;
  };
  // The number picks the simulated car's protocol; the other two are what the driver must report
  // after finding it. One CAN and one K-line car cover both header forms.
  const Case cases[] = {{6, kScanToolProtocolCAN11bit500KB, 0x7E8}, {3, kScanToolProtocolISO9141Keywords0808, 0x10}};
  for (const auto& c : cases) {
    // A new car, server and tool for each protocol. The scan is declared after the rig, so it ends
    // first, while the server is still serving.
    KestrixRig rig(car(c.protocolNumber));
    Scan scan(rig.tool);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize")) << c.protocolNumber;
    EXPECT_TRUE(scan.delegate->has("didConnect"));
    EXPECT_EQ(rig.tool->initState(), KESTRIX_INIT_COMPLETE);
    EXPECT_EQ(scan.tool->scanToolProtocol(), c.code);
    EXPECT_EQ(scan.tool->supportedSensors(), engineUnitPids());

    scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
    // Four replies are two rounds of the two PIDs. The test waits for at least four, since more
    // than one may arrive before the condition is looked at again.
    ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 4; })) << c.protocolNumber;
    const auto& records = scan.delegate->responses;
    EXPECT_EQ(records[0]->pid(), 0x0Cu);
    EXPECT_EQ(records[1]->pid(), 0x0Du);
    EXPECT_EQ(records[0]->data()->size(), 2u);  // engine speed: two bytes
    EXPECT_EQ(records[1]->data()->size(), 1u);  // road speed: one byte
    EXPECT_EQ(records[0]->ecuAddress(), c.ecuAddress);
    EXPECT_EQ(records[0]->protocol(), c.code);
  }
}

TEST(KestrixScan, FastPollingHandshakesAndPollsAtEachReply) {
  KestrixRig rig(car(6));
  Scan scan(rig.tool);
  ScanToolPacing pacing;  // the shipped poll interval and window, as time-outs only
  pacing.fast = true;
  // Set before startScan so that the handshake already runs at this pace, not just the polling
  // after it.
  scan.tool->setPacing(pacing);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize", 2s)) << "each handshake reply taken as it comes, not per 0.5 s poll";
  EXPECT_EQ(scan.tool->supportedSensors(), engineUnitPids());
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 20; }));
  // Replies must keep the order of the targets: even places hold 0x0C, odd ones 0x0D. A lost or
  // doubled reply would shift every later place and fail here.
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(scan.delegate->responses[i]->pid(), i % 2 ? 0x0Du : 0x0Cu) << i;
}

TEST(KestrixScan, UnansweredRequestGivesNoDataAndTroubleCodesArrive) {
  KestrixRig rig(car(6));
  Scan scan(rig.tool);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0B});  // not supported by the car
  ASSERT_TRUE(scan.waitFor("noData"));
  // Ends the sensor polling first, so that the last response looked at below is the one for the
  // trouble codes.
  scan.tool->setSensorScanTargets(std::nullopt);
  scan.tool->getTroubleCodes();
  ASSERT_TRUE(scan.waitFor("response"));
  EXPECT_EQ(scan.delegate->responses.back()->mode(), 3u);
  // Two bytes per code: 01 33 is P0133 and 04 20 is P0420.
  EXPECT_EQ(scan.delegate->responses.back()->data(), (Bytes{0x01, 0x33, 0x04, 0x20}));
}

TEST(KestrixScan, TimesOutWhenTheAdapterNeverAnswers) {
  // A loopback listener that accepts and never says a word.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind picks a free one; getsockname then writes the chosen port
  // back into the same structure.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes connections for a listening socket by itself, so the tool connects
  // although accept is not called here.
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  LogCapture log;
  auto tool = kestrixTool();
  tool->setHost("127.0.0.1");
  // The port in the structure is in network byte order, while setPort is given a plain number, as
  // it is from server.port().
  tool->setPort(ntohs(address.sin_port));
  {
    // The inner block ends the scan before the log is read and the listener is closed.
    Scan scan(tool);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didCancel"));
    EXPECT_TRUE(scan.delegate->has("didFailToInitialize"));
    EXPECT_FALSE(scan.delegate->has("didInitialize"));
  }
  EXPECT_TRUE(log.contains("Error initializing ScanTool, timeout"));
  // The ping in the log shows that the driver got as far as the handshake, so the time-out is for
  // a missing answer and not for a failed connection.
  EXPECT_TRUE(log.contains("Sending Ping"));
  ::close(listener);
}
