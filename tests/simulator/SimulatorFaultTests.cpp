// elm327-sim's switches for the quirks and faults of real adapters and clones.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/simulator/SimulatorClient.h"
#include "tests/support/Elm327Simulator.h"

namespace {

struct Case {
  std::vector<std::string> options;
  std::vector<std::pair<std::string, std::string>> exchanges;  // command, whole reply
};

}  // namespace

TEST(SimulatorFaults, ClonesAndSettingsAnswerAsConfigured) {
  const std::vector<Case> cases = {
      {{"--echo-off"}, {{"AT WS", "\r\rELM327 v1.5\r\r>"}, {"AT E0", "OK\r\r>"}, {"AT E1", "OK\r\r>"}, {"AT I", "AT I\rELM327 v1.5\r\r>"}}},
      {{"--sticky-echo"}, {{"AT E0", "AT E0\rOK\r\r>"}, {"AT I", "AT I\rELM327 v1.5\r\r>"}}},
      {{"--linefeeds"},
       {{"AT WS", "AT WS\r\n\r\n\r\nELM327 v1.5\r\n\r\n>"}, {"AT L0", "AT L0\r\nOK\r\r>"}, {"AT E0", "AT E0\rOK\r\r>"}}},
      {{"--mixed-line-ends"}, {{"AT E0", "AT E0\rOK\r\n\r>"}, {"01 00", "SEARCHING...\r41 00 BE 3F B8 13 \r\n\r>"}}},
      {{"--multiframe", "--echo-off"}, {{"07", "SEARCHING...\r004\r0: 47 01 01 71 00 00 \r\r>"}, {"01 0d", "41 0D 00 \r\r>"}}},
      {{"--error-on", "0C", "--echo-off"}, {{"01 0c", "?\r\r>"}, {"01 0d", "SEARCHING...\r41 0D 00 \r\r>"}}},
      {{"--pending-on", "0D", "--echo-off"}, {{"01 0d", "SEARCHING...\r7F 01 78 \r41 0D 00 \r\r>"}}},
      {{"--answer", "AT RV=?", "--answer", "0100=SEARCHING...|BUS BUSY", "--echo-off"},
       {{"AT RV", "?\r\r>"}, {"01 00", "SEARCHING...\rBUS BUSY\r\r>"}, {"atrv", "?\r\r>"}}},
      {{"--no-car", "--echo-off"},
       {{"01 00", "SEARCHING...\rUNABLE TO CONNECT\r\r>"}, {"AT DPN", "A0\r\r>"}, {"AT SP 6", "OK\r\r>"},
        {"01 00", "CAN ERROR\r\r>"}, {"AT SP 3", "OK\r\r>"}, {"01 00", "BUS INIT: ...ERROR\r\r>"}}},
      {{"--dpn-digit", "--echo-off"}, {{"01 00", "SEARCHING...\r41 00 BE 3F B8 13 \r\r>"}, {"AT DPN", "6\r\r>"}}},
      {{"--dpn-zero", "--echo-off"}, {{"01 00", "SEARCHING...\r41 00 BE 3F B8 13 \r\r>"}, {"AT DPN", "0\r\r>"}}},
      {{"--version-text", "OBDII v2.1", "--echo-off"}, {{"AT WS", "\r\rOBDII v2.1\r\r>"}, {"AT I", "OBDII v2.1\r\r>"}}},
      {{"--suffix-refused", "--echo-off"},
       {{"01 0d 1", "?\r\r>"}, {"01 0d", "SEARCHING...\r41 0D 00 \r\r>"}, {"01 0d 1", "?\r\r>"}}},
      {{"--late-replies", "--echo-off"}, {{"AT I", "\r>"}, {"AT E0", "ELM327 v1.5\r\r>"}, {"AT DPN", "OK\r\r>"}}},
      {{"--ecu-ms", "5", "--adapter-wait-ms", "20", "--echo-off"},
       {{"AT ST 05", "OK\r\r>"}, {"AT AT1", "OK\r\r>"}, {"AT AT2", "OK\r\r>"}, {"AT AT0", "OK\r\r>"},
        {"01 0d 1", "SEARCHING...\r41 0D 00 \r\r>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front());
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--step-ms", "100"});
    Elm327Simulator sim(options);
    SimulatorClient client(sim.port());
    for (const auto& [command, reply] : c.exchanges) EXPECT_EQ(client.exchange(command), reply) << command;
  }
}

TEST(SimulatorFaults, SplitRepliesArriveInPiecesWithTheSameBytes) {
  Elm327Simulator sim({"--split", "3", "--step-ms", "100"});
  SimulatorClient client(sim.port());
  EXPECT_EQ(client.exchange("AT WS"), "AT WS\r\r\rELM327 v1.5\r\r>");
  EXPECT_GT(client.reads(), 1);
  EXPECT_EQ(client.exchange("03"), "03\rSEARCHING...\r008\r0: 43 03 01 33 03 00 \r1: 04 20 00 00 00 00 00 \r\r>");
}

TEST(SimulatorFaults, GarbageBytesComeBeforeResetRepliesAndNowAndThen) {
  Elm327Simulator sim({"--garbage", "--echo-off"});
  SimulatorClient client(sim.port());
  auto clean = [](std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\xFC'; }), text.end());
    return text;
  };
  std::string reset = client.exchange("AT WS");
  EXPECT_NE(reset, clean(reset));
  EXPECT_EQ(clean(reset), "\r\rELM327 v1.5\r\r>");
  int dirty = 0;
  for (int i = 0; i < 6; ++i) {
    std::string reply = client.exchange("AT I");
    dirty += reply != clean(reply) ? 1 : 0;
    EXPECT_EQ(clean(reply), "ELM327 v1.5\r\r>");
  }
  EXPECT_EQ(dirty, 2);  // every third reply
}

TEST(SimulatorFaults, TheConnectionDropsAfterNCommandsAndTheNextClientIsServed) {
  Elm327Simulator sim({"--drop-after", "2", "--echo-off"});
  {
    SimulatorClient client(sim.port());
    EXPECT_EQ(client.exchange("AT E0"), "OK\r\r>");
    EXPECT_EQ(client.exchange("AT I"), "ELM327 v1.5\r\r>");
    EXPECT_EQ(client.readReply(), "");
    EXPECT_TRUE(client.peerClosed());
  }
  SimulatorClient next(sim.port());
  EXPECT_EQ(next.exchange("AT I"), "ELM327 v1.5\r\r>");
}

TEST(SimulatorFaults, AnEndlessReplyNeverPromptsUntilTheClientSendsAgain) {
  Elm327Simulator sim({"--endless", "--echo-off", "--step-ms", "100"});
  SimulatorClient client(sim.port());
  EXPECT_EQ(client.exchange("01 00"), "SEARCHING...\r41 00 BE 3F B8 13 \r\r>");
  EXPECT_EQ(client.exchange("AT DPN"), "A6\r\r>");
  client.send("01 0d\r");
  std::string flood = client.readAtLeast(2048);
  ASSERT_GE(flood.size(), 2048u);
  EXPECT_EQ(flood.find('>'), std::string::npos);
  EXPECT_EQ(flood.substr(0, 20), "41 0D 00 \r41 0D 00 \r");
  client.send("01 0d\r");  // whatever is still under way, the next request gets a whole answer
  std::string after = client.readReply(1 << 20);
  ASSERT_GE(after.size(), 12u);
  EXPECT_EQ(after.substr(after.size() - 12), "41 0D 00 \r\r>");
  EXPECT_EQ(after.find('>'), after.size() - 1);
  EXPECT_EQ(client.exchange("AT I"), "ELM327 v1.5\r\r>");
}

TEST(SimulatorFaults, ACommandBeforeThePromptStopsTheRequestUnderWay) {
  Elm327Simulator sim({"--latency-ms", "400", "--echo-off", "--step-ms", "100"});
  SimulatorClient client(sim.port());
  client.send("01 00\r01 0d\r");  // the second request comes before the first one's prompt
  EXPECT_EQ(client.readReply(), "SEARCHING...\rSTOPPED\r\r>");
  EXPECT_EQ(client.readReply(), "41 0D 00 \r\r>");
  client.send("AT I\rAT DPN\r");  // adapter commands are not interrupted
  EXPECT_EQ(client.readReply(), "ELM327 v1.5\r\r>");
  EXPECT_EQ(client.readReply(), "A6\r\r>");
}

TEST(SimulatorFaults, AStopDuringTheProtocolSearch) {
  Elm327Simulator sim({"--search-ms", "5000", "--echo-off"});
  SimulatorClient client(sim.port());
  client.send("01 00\r");
  client.send("AT I\r");
  EXPECT_EQ(client.readReply(), "SEARCHING...\rSTOPPED\r\r>");
  EXPECT_EQ(client.readReply(), "ELM327 v1.5\r\r>");
}

// The bus timing that makes polling rates measurable: units answer after --ecu-ms, then the
// adapter waits --adapter-wait-ms for more unless the request said how many to expect.
TEST(SimulatorFaults, TheAdapterWaitsForFurtherUnitsUnlessTheCountIsReached) {
  Elm327Simulator sim({"--ecu-ms", "30", "--adapter-wait-ms", "150", "--echo-off"});
  SimulatorClient client(sim.port());
  client.exchange("01 00");  // the protocol search
  auto timed = [&](const std::string& command) {
    auto started = std::chrono::steady_clock::now();
    std::string reply = client.exchange(command);
    EXPECT_EQ(reply, "41 0D 00 \r\r>") << command;
    return std::chrono::steady_clock::now() - started;
  };
  auto uncounted = timed("01 0d");
  auto counted = timed("01 0d 1");
  EXPECT_GE(uncounted, std::chrono::milliseconds(170)) << "units' 30 ms, then the adapter's 150 ms";
  EXPECT_GE(counted, std::chrono::milliseconds(25));
  EXPECT_LT(counted, uncounted) << "a reached count skips the wait";
  EXPECT_EQ(client.exchange("AT ST 01"), "OK\r\r>");  // 4 ms
  EXPECT_LT(timed("01 0d"), uncounted);
}
