// elm327-sim as a client on the wire sees it: the faithful adapter with each car profile.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "scantool/MultiPidReply.h"
#include "sensors/Readiness.h"
#include "sensors/ReplyFrameAssembly.h"
#include "sensors/VehicleInformation.h"
#include "tests/simulator/SimulatorClient.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace {

struct Exchange {
  std::string command;
  std::string reply;
};

void expectExchanges(SimulatorClient& client, const std::vector<Exchange>& exchanges) {
  for (const auto& [command, reply] : exchanges) EXPECT_EQ(client.exchange(command), reply) << "command " << command;
}

std::vector<std::string> splitLines(const std::string& reply) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : reply) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c != '>') {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<unsigned> hexBytes(const std::string& line) {
  std::vector<unsigned> bytes;
  std::istringstream words(line);
  std::string word;
  while (words >> word) bytes.push_back(static_cast<unsigned>(std::stoul(word, nullptr, 16)));
  return bytes;
}

std::vector<std::string> profileArguments(const std::string& profile) {
  return {"--profile", Elm327Simulator::profile(profile).string(), "--step-ms", "100"};
}

}  // namespace

TEST(Simulator, InitialisesLikeARealAdapter) {
  Elm327Simulator sim(profileArguments("can11-500k"));
  SimulatorClient client(sim.port());
  expectExchanges(client, {
                              {"AT WS", "AT WS\r\r\rELM327 v1.5\r\r>"},
                              {"AT E0", "AT E0\rOK\r\r>"},
                              {"AT I", "ELM327 v1.5\r\r>"},
                              {"01 00", "SEARCHING...\r41 00 BE 3F B8 13 \r\r>"},
                              {"01 00", "41 00 BE 3F B8 13 \r\r>"},
                              {"01 20", "41 20 80 03 A0 11 \r\r>"},
                              {"01 40", "41 40 7E DC 80 10 \r\r>"},
                              {"01 60", "NO DATA\r\r>"},
                              {"AT DPN", "A6\r\r>"},
                              {"AT DP", "AUTO, ISO 15765-4 (CAN 11/500)\r\r>"},
                              {"01 1d", "NO DATA\r\r>"},
                              {"22 f1 90", "NO DATA\r\r>"},
                              {"AT XYZ", "?\r\r>"},
                              {"01 0g", "?\r\r>"},
                              {"at z", "\r\rELM327 v1.5\r\r>"},  // echo was still off when this came; the reset turns it on
                              {"ate0", "ate0\rOK\r\r>"},
                              {"atsp6", "OK\r\r>"},
                              {"0100", "41 00 BE 3F B8 13 \r\r>"},  // a chosen protocol needs no search
                              {"atdpn", "6\r\r>"},
                          });
  std::string volts = client.exchange("AT RV");
  ASSERT_EQ(volts.size(), std::string("13.9V\r\r>").size()) << volts;
  double value = std::stod(volts);
  EXPECT_GE(value, 12.4);
  EXPECT_LE(value, 14.4);
}

TEST(Simulator, ARepeatedCarriageReturnRepeatsAndAnOverlongLineIsRefused) {
  Elm327Simulator sim(profileArguments("can11-500k"));
  SimulatorClient client(sim.port());
  expectExchanges(client, {{"ATE0", "ATE0\rOK\r\r>"}, {"01 00", "SEARCHING...\r41 00 BE 3F B8 13 \r\r>"},
                           {"", "41 00 BE 3F B8 13 \r\r>"}, {std::string(300, '1'), "?\r\r>"},
                           {"01\n 00", "41 00 BE 3F B8 13 \r\r>"}});
}

// Every PID a control unit claims in its bitmaps answers with data from that unit, and no
// other PID does: a driver that trusts the bitmaps never polls into silence.
TEST(Simulator, BitmapsAgreeWithTheAnswersInEveryProfile) {
  for (const std::string profile : {"can11-500k", "can11-two-ecus", "iso9141-kline", "can29-500k"}) {
    SCOPED_TRACE(profile);
    Elm327Simulator sim(profileArguments(profile));
    SimulatorClient client(sim.port());
    client.exchange("AT E0");
    client.exchange("AT H1");
    // With headers on: the sender, then (CAN) the frame length, the message, (K-line) a checksum.
    auto messages = [&](const std::string& reply) {
      std::map<std::string, std::vector<unsigned>> bySender;
      for (const auto& line : splitLines(reply)) {
        if (line.find("SEARCHING") != std::string::npos || line.find("BUS INIT") != std::string::npos) continue;
        if (line == "NO DATA") continue;
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        std::size_t senderTokens = profile == "can29-500k" ? 4 : profile == "iso9141-kline" ? 3 : 1;
        std::string sender;
        for (std::size_t i = 0; i < senderTokens; ++i) sender += tokens.at(i);
        std::vector<unsigned> bytes;
        for (std::size_t i = senderTokens; i < tokens.size(); ++i) bytes.push_back(static_cast<unsigned>(std::stoul(tokens[i], nullptr, 16)));
        if (profile == "iso9141-kline") bytes.pop_back();
        else bytes.erase(bytes.begin());
        bySender[sender] = bytes;
      }
      return bySender;
    };
    std::map<std::string, std::set<unsigned>> claimed;
    for (unsigned group = 0; group <= 0x40; group += 0x20) {
      char request[8];
      std::snprintf(request, sizeof request, "01 %02x", group);
      for (const auto& [sender, bytes] : messages(client.exchange(request))) {
        ASSERT_EQ(bytes.size(), 6u);
        EXPECT_EQ(bytes[0], 0x41u);
        EXPECT_EQ(bytes[1], group);
        for (unsigned bit = 0; bit < 32; ++bit)
          if (bytes[2 + bit / 8] & (0x80u >> (bit % 8))) claimed[sender].insert(group + bit + 1);
      }
    }
    ASSERT_FALSE(claimed.empty());
    for (unsigned pid = 0x01; pid < 0x60; ++pid) {
      if (pid % 0x20 == 0) continue;
      char request[8];
      std::snprintf(request, sizeof request, "01 %02x", pid);
      auto answers = messages(client.exchange(request));
      for (const auto& [sender, pids] : claimed) {
        bool answered = answers.count(sender) > 0;
        EXPECT_EQ(answered, pids.count(pid) > 0) << "PID " << std::hex << pid << " from " << sender;
        if (answered) {
          EXPECT_EQ(answers[sender].at(0), 0x41u);
          EXPECT_EQ(answers[sender].at(1), pid);
          EXPECT_GT(answers[sender].size(), 2u);
        }
      }
    }
  }
}

TEST(Simulator, CanTroubleCodesCountedMultiFrameAndCleared) {
  Elm327Simulator sim(profileArguments("can11-500k"));
  SimulatorClient client(sim.port());
  expectExchanges(client, {
                              {"AT E0", "AT E0\rOK\r\r>"},
                              {"03", "SEARCHING...\r008\r0: 43 03 01 33 03 00 \r1: 04 20 00 00 00 00 00 \r\r>"},
                              {"07", "47 01 01 71 \r\r>"},
                              {"0A", "4A 01 04 20 \r\r>"},
                              {"AT H1", "OK\r\r>"},
                              {"03", "7E8 10 08 43 03 01 33 03 00 \r7E8 21 04 20 00 00 00 00 00 \r\r>"},
                              {"AT H0", "OK\r\r>"},
                          });
  EXPECT_EQ(hexBytes(splitLines(client.exchange("01 01")).at(0)).at(2), 0x83u);  // lamp on, three codes
  expectExchanges(client, {{"04", "44 \r\r>"}, {"03", "43 00 \r\r>"}, {"07", "47 00 \r\r>"}, {"0A", "4A 01 04 20 \r\r>"}});
  EXPECT_EQ(hexBytes(splitLines(client.exchange("01 01")).at(0)).at(2), 0x00u);
}

TEST(Simulator, KLineCarInitialisesItsBusAndPadsCodesToThreePerLine) {
  Elm327Simulator sim(profileArguments("iso9141-kline"));
  SimulatorClient client(sim.port());
  expectExchanges(client, {
                              {"AT E0", "AT E0\rOK\r\r>"},
                              {"01 00", "BUS INIT: ...OK\r41 00 BE 1F B8 10 \r\r>"},
                              {"01 00", "41 00 BE 1F B8 10 \r\r>"},
                              {"AT DPN", "A3\r\r>"},
                              {"03", "43 01 33 03 00 04 20 \r43 01 71 00 00 00 00 \r\r>"},
                              {"07", "47 04 42 00 00 00 00 \r\r>"},
                              {"09 02",
                               "49 02 01 00 00 00 31 \r49 02 02 4E 34 41 4C \r49 02 03 31 31 44 32 \r"
                               "49 02 04 35 43 30 30 \r49 02 05 30 30 30 33 \r\r>"},
                              {"AT H1", "OK\r\r>"},
                              {"01 0d", "48 6B 10 41 0D 00 11 \r\r>"},
                              {"AT H0", "OK\r\r>"},
                              {"04", "44 \r\r>"},
                              {"03", "43 00 00 00 00 00 00 \r\r>"},
                          });
}

TEST(Simulator, SeveralControlUnitsAnswerEachOnItsOwnLine) {
  Elm327Simulator sim(profileArguments("can11-two-ecus"));
  SimulatorClient client(sim.port());
  expectExchanges(client, {
                              {"AT E0", "AT E0\rOK\r\r>"},
                              {"01 00", "SEARCHING...\r41 00 BE 3F B8 13 \r41 00 98 18 80 10 \r\r>"},
                              {"03", "43 01 03 01 \r43 02 07 00 07 15 \r\r>"},
                              {"AT H1", "OK\r\r>"},
                              {"07", "7E8 04 47 01 01 28 \r7E9 02 47 00 \r\r>"},
                              {"01 1f", "7E8 04 41 1F 00 00 \r\r>"},  // the gearbox does not know the run time
                              {"AT S0", "OK\r\r>"},
                              {"01 00", "7E8064100BE3FB813\r7E906410098188010\r\r>"},
                          });
}

TEST(Simulator, LongRepliesAndHeadersOnTwentyNineBitCan) {
  Elm327Simulator sim(profileArguments("can29-500k"));
  SimulatorClient client(sim.port());
  expectExchanges(client, {
                              {"AT E0", "AT E0\rOK\r\r>"},
                              {"AT H1", "OK\r\r>"},
                              {"01 00", "SEARCHING...\r18 DA F1 10 06 41 00 98 3B 80 13 \r\r>"},
                              {"03", "18 DA F1 10 04 43 01 20 02 \r\r>"},
                              {"AT DPN", "A7\r\r>"},
                              {"09 02", "NO DATA\r\r>"},  // this profile has no VIN
                          });
}

TEST(Simulator, VinComesAsCountLineAndNumberedFrames) {
  Elm327Simulator sim(profileArguments("can11-500k"));
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  EXPECT_EQ(client.exchange("09 02"),
            "SEARCHING...\r014\r0: 49 02 01 31 46 41 \r1: 44 50 33 46 32 39 44 \r2: 4C 30 30 30 30 30 31 \r\r>");
}

TEST(Simulator, MakerDataIdentifiersAnswerServiceTwentyTwo) {
  Elm327Simulator sim(profileArguments("can11-maker-parameters"));
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  client.exchange("01 00");
  expectExchanges(client, {
                              {"22 19 40", "62 19 40 7B \r\r>"},
                              {"22F40D", "62 F4 0D 02 58 \r\r>"},
                              {"22 12 34", "NO DATA\r\r>"},
                              {"AT H1", "OK\r\r>"},
                              {"22 F4 0D", "7E8 05 62 F4 0D 02 58 \r\r>"},
                          });
}

TEST(Simulator, ServesTheNextClientAfterADisconnectAndKeepsItsState) {
  Elm327Simulator sim(profileArguments("can11-500k"));
  {
    SimulatorClient first(sim.port());
    EXPECT_EQ(first.exchange("AT E0"), "AT E0\rOK\r\r>");
    first.exchange("04");
  }
  SimulatorClient second(sim.port());
  EXPECT_EQ(second.exchange("03"), "43 00 \r\r>");  // the adapter and the car kept running
  EXPECT_EQ(second.exchange("AT WS"), "\r\rELM327 v1.5\r\r>");
}

TEST(Simulator, TraceFileListsTheReceivedCommandsInOrder) {
  TemporaryHome home;
  auto trace = home.root() / "trace.txt";
  Elm327Simulator sim({"--trace", trace.string()});
  SimulatorClient client(sim.port());
  for (const char* command : {"AT WS", "AT E0", "AT I", "01 00", "01 0c", "AT RV"}) client.exchange(command);
  client.send(std::string("01\x01") + "0d\r");
  client.readReply();
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"AT WS", "AT E0", "AT I", "01 00", "01 0c", "AT RV", "01\\x010d"}));
}

TEST(Simulator, TheSameSeedGivesTheSameDriveAndAnotherSeedAnother) {
  auto drive = [](const std::string& seed) {
    Elm327Simulator sim({"--seed", seed, "--step-ms", "700"});
    SimulatorClient client(sim.port());
    client.exchange("AT E0");
    std::string replies;
    for (int i = 0; i < 40; ++i)
      for (const char* request : {"01 0c", "01 0d", "01 10", "01 11", "AT RV"}) replies += client.exchange(request);
    return replies;
  };
  std::string first = drive("7");
  EXPECT_EQ(first, drive("7"));
  EXPECT_NE(first, drive("8"));
}

TEST(Simulator, RefusesToComeUpOnANonLoopbackAddressOrWithBadOptions) {
  EXPECT_THROW(Elm327Simulator({"--bind", "0.0.0.0"}), std::runtime_error);
  EXPECT_THROW(Elm327Simulator({"--split", "0"}), std::runtime_error);
  EXPECT_THROW(Elm327Simulator({"--error-on", "0CC"}), std::runtime_error);
  EXPECT_THROW(Elm327Simulator({"--profile", "no-such-car"}), std::runtime_error);
  EXPECT_THROW(Elm327Simulator({"--frobnicate"}), std::runtime_error);
  Elm327Simulator sim({"--bind", "127.0.0.1"});
  EXPECT_GT(sim.port(), 0);
}

namespace {

// The reply's lines after the bus search, made into each unit's messages as a tester would.
std::vector<UnitMessage> messagesOf(const std::string& reply, ReplyBus bus, bool headers) {
  std::vector<std::string> lines;
  for (const auto& line : splitLines(reply)) {
    if (line.rfind("SEARCHING", 0) != 0 && line.rfind("BUS INIT", 0) != 0) lines.push_back(line);
  }
  FrameAssembly assembly = assembleReplyLines(lines, bus, headers);
  EXPECT_EQ(assembly.problem, "") << reply;
  return assembly.messages;
}

std::vector<std::string> textItems(const UnitInformation& unit) {
  std::vector<std::string> texts;
  for (const auto& item : unit.items) texts.push_back(informationText(item));
  return texts;
}

}  // namespace

TEST(Simulator, VehicleInformationOfTwoUnitsWithHeadersOffAndOn) {
  Elm327Simulator sim(profileArguments("can11-two-ecus"));
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  auto off = readVehicleInformation(messagesOf(client.exchange("09 04"), ReplyBus::Can, false), 0x04, true);
  ASSERT_EQ(off.units.size(), 2u);
  EXPECT_EQ(textItems(off.units[0]), (std::vector<std::string>{"34211C2000", "A2C53374701"}));
  EXPECT_EQ(textItems(off.units[1]), std::vector<std::string>{"TCM8961033A40"});
  expectExchanges(client, {
                              {"AT H1", "OK\r\r>"},
                              {"09 06", "7E8 10 0B 49 06 02 0F 4E 8A \r7E8 21 21 9C 03 B7 55 00 00 \r"
                                        "7E9 07 49 06 01 5E 6F 70 81 \r\r>"},
                              {"09 00", "7E8 06 49 00 54 40 00 00 \r7E9 06 49 00 14 40 00 00 \r\r>"},
                          });
  auto names = readVehicleInformation(messagesOf(client.exchange("09 0A"), ReplyBus::Can, true), 0x0A, true);
  ASSERT_EQ(names.units.size(), 2u);
  EXPECT_EQ(names.units[0].unit, 0x7E8u);
  EXPECT_EQ(ecuNameText(names.units[0].items.at(0)), "ECM-EngineControl");
  EXPECT_EQ(ecuNameText(names.units[1].items.at(0)), "TCM-TransmissionCtl");
  auto vin = readVehicleInformation(messagesOf(client.exchange("09 02"), ReplyBus::Can, true), 0x02, true);
  ASSERT_EQ(vin.units.size(), 1u) << "only the engine unit knows the VIN";
  EXPECT_EQ(informationText(vin.units[0].items.at(0)), "4T1BF1FK4CU000002");
}

TEST(Simulator, VehicleInformationOnKLineInNumberedMessages) {
  Elm327Simulator sim(profileArguments("iso9141-kline"));
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  auto ids = readVehicleInformation(messagesOf(client.exchange("09 04"), ReplyBus::Legacy, false), 0x04, false);
  ASSERT_EQ(ids.units.size(), 1u);
  EXPECT_EQ(textItems(ids.units[0]), std::vector<std::string>{"N18-2Y913"});
  expectExchanges(client, {{"09 06", "49 06 01 0B 16 21 2C \r\r>"}, {"AT H1", "OK\r\r>"}});
  auto vin = readVehicleInformation(messagesOf(client.exchange("09 02"), ReplyBus::Legacy, true), 0x02, false);
  ASSERT_EQ(vin.units.size(), 1u);
  EXPECT_EQ(vin.units[0].unit, 0x10u);
  EXPECT_EQ(informationText(vin.units[0].items.at(0)), "1N4AL11D25C000003");
}

// A VIN in frames on 29-bit CAN, whose headers are four bytes: the count line and numbered
// lines with headers off, first and consecutive frames with them on.
TEST(Simulator, VehicleInformationInFramesOnTwentyNineBitCan) {
  TemporaryHome home;
  auto profile = nlohmann::json::parse(std::ifstream(Elm327Simulator::profile("can29-500k")));
  profile["vin"] = "WDB9066331S000004";
  const auto file = home.root() / "can29-vin.json";
  std::ofstream(file) << profile.dump();
  Elm327Simulator sim({"--profile", file.string()});
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  for (bool headers : {false, true}) {
    if (headers) client.exchange("AT H1");
    const std::string reply = client.exchange("09 02");
    EXPECT_NE(reply.find(headers ? "18 DA F1 10 10 14 49 02 01 57 44 42 \r18 DA F1 10 21 " : "014\r0: 49 02 01 57 44 42 \r1: "),
              std::string::npos)
        << reply;
    auto vin = readVehicleInformation(messagesOf(reply, ReplyBus::Can, headers), 0x02, true);
    ASSERT_EQ(vin.units.size(), 1u) << reply;
    EXPECT_EQ(vin.units[0].unit, headers ? 0x18DAF110u : 0u);
    EXPECT_EQ(informationText(vin.units[0].items.at(0)), "WDB9066331S000004");
  }
}

TEST(Simulator, ReadinessWithMonitorsNotCompleteYet) {
  Elm327Simulator sim(profileArguments("can11-two-ecus"));
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  auto units = messagesOf(client.exchange("01 01"), ReplyBus::Can, false);
  ASSERT_EQ(units.size(), 2u);
  auto engine = readinessSinceClear(Bytes(units[0].message.begin() + 2, units[0].message.end()));
  ASSERT_TRUE(engine);
  EXPECT_EQ(incompleteMonitors(engine->monitors), std::vector<std::string>{"evaporative system"});
  auto cycle = messagesOf(client.exchange("01 41"), ReplyBus::Can, false);
  ASSERT_EQ(cycle.size(), 1u) << "the gearbox does not report this drive cycle";
  auto thisCycle = readinessThisDriveCycle(Bytes(cycle[0].message.begin() + 2, cycle[0].message.end()), Ignition::Spark);
  ASSERT_TRUE(thisCycle);
  EXPECT_EQ(incompleteMonitors(*thisCycle), (std::vector<std::string>{"catalyst", "evaporative system", "oxygen sensor"}));
}

TEST(Simulator, FreezeFrameOfTheFirstStoredCodeUntilAClear) {
  Elm327Simulator sim(profileArguments("can11-two-ecus"));
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  client.exchange("01 00");
  expectExchanges(client, {
                              {"AT H1", "OK\r\r>"},
                              {"02 02 00", "7E8 05 42 02 00 03 01 \r7E9 05 42 02 00 07 00 \r\r>"},
                              {"02 00 00", "7E8 07 42 00 00 7E 3F 80 00 \r7E9 07 42 00 00 58 18 80 00 \r\r>"},
                              {"02 03 00", "7E8 05 42 03 00 02 00 \r\r>"},
                              {"02 0c 01", "NO DATA\r\r>"},  // only frame 0 is kept
                              {"04", "7E8 01 44 \r7E9 01 44 \r\r>"},
                              {"02 02 00", "NO DATA\r\r>"},
                          });
}

TEST(Simulator, MonitorTestResultsOnCanAndInTheOlderLayoutOnKLine) {
  Elm327Simulator sim(profileArguments("can11-500k"));
  SimulatorClient client(sim.port());
  client.exchange("AT E0");
  client.exchange("01 00");
  expectExchanges(client, {
                              {"06 00", "46 00 80 00 00 01 \r\r>"},
                              {"06 20", "46 20 80 00 80 01 \r\r>"},
                              {"06 40", "46 40 00 00 00 01 \r\r>"},
                              {"06 a0", "46 A0 40 00 00 00 \r\r>"},
                              {"06 21", "00A\r0: 46 21 80 1E 60 00 \r1: 00 00 4C CD 00 00 00 \r\r>"},
                              {"06 c0", "NO DATA\r\r>"},
                          });
  Elm327Simulator kline(profileArguments("iso9141-kline"));
  SimulatorClient legacy(kline.port());
  legacy.exchange("AT E0");
  legacy.exchange("01 00");
  expectExchanges(legacy, {
                              {"06 00", "46 00 88 00 00 01 \r\r>"},
                              {"06 20", "46 20 80 00 00 00 \r\r>"},
                              {"06 21", "46 21 11 01 F4 01 90 \r\r>"},
                              {"AT H1", "OK\r\r>"},
                              {"06 05", "48 6B 10 46 05 81 00 30 00 20 DF \r\r>"},
                              {"06 02", "NO DATA\r\r>"},
                          });
}

// Several PIDs in one request: on CAN one message per unit holding them in the order asked,
// multi-frame when long, with headers off and on; refused on K-line and by a clone without it.
TEST(Simulator, SeveralPidsInOneRequestOnCanOnly) {
  const std::vector<std::uint8_t> asked = {0x0D, 0x0C, 0x05, 0x0F, 0x10, 0x11};
  {
    Elm327Simulator sim(profileArguments("can11-500k"));
    SimulatorClient client(sim.port());
    client.exchange("AT E0");
    for (bool headers : {false, true}) {
      if (headers) client.exchange("AT H1");
      std::vector<std::string> lines = splitLines(client.exchange("01 0d 0c 05 0f 10 11"));
      if (!headers) lines.erase(lines.begin());  // "SEARCHING..."
      FrameAssembly assembly = assembleReplyLines(lines, ReplyBus::Can, headers);
      ASSERT_EQ(assembly.problem, "") << headers;
      ASSERT_EQ(assembly.messages.size(), 1u) << headers;
      EXPECT_EQ(lines.size(), headers ? 3u : 4u) << "a multi-frame message";
      MultiPidSplit split = splitMultiPidMessage(assembly.messages[0].message, asked);
      EXPECT_EQ(split.problem, "") << headers;
      std::vector<std::uint8_t> order;
      for (const auto& answer : split.answers) order.push_back(answer.pid);
      EXPECT_EQ(order, asked) << headers;
    }
  }
  {
    Elm327Simulator sim(profileArguments("iso9141-kline"));
    SimulatorClient client(sim.port());
    client.exchange("AT E0");
    client.exchange("01 00");
    EXPECT_EQ(client.exchange("01 0c 0d"), "?\r\r>");
    EXPECT_EQ(splitLines(client.exchange("01 0c")).size(), 1u) << "one PID still answers";
  }
  {
    std::vector<std::string> clone = profileArguments("can11-500k");
    clone.push_back("--no-multi-pid");
    Elm327Simulator sim(clone);
    SimulatorClient client(sim.port());
    client.exchange("AT E0");
    client.exchange("01 00");
    EXPECT_EQ(client.exchange("01 0c 0d"), "NO DATA\r\r>");
    EXPECT_EQ(hexBytes(splitLines(client.exchange("01 0d")).at(0)).at(1), 0x0Du);
  }
}
