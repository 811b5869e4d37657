// The real ELM327 driver against the project's adapter simulator over loopback TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <fstream>
#include <thread>

#include "platform/Files.h"
#include "scantool/NegativeResponse.h"
#include "scantool/elm327/ELM327.h"
#include "sensors/CustomParameters.h"
#include "tests/scantool/RecordingDelegate.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// The simulator answers at once, so initialisation may poll faster than the shipped 0.5 s.
ScanToolPacing fastPacing() {
  ScanToolPacing pacing;
  pacing.initPollInterval = 50ms;
  pacing.replyTimeLimit = 1000ms;
  return pacing;
}

struct SimulatedScan {
  explicit SimulatedScan(std::vector<std::string> simulatorArguments, bool shippedPacing = false)
      : trace(home.root() / "trace.txt") {
    simulatorArguments.push_back("--trace");
    simulatorArguments.push_back(trace.string());
    simulator = std::make_unique<Elm327Simulator>(simulatorArguments);
    tool = std::static_pointer_cast<ELM327>(ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327));
    tool->setHost(simulator->host());
    tool->setPort(simulator->port());
    if (!shippedPacing) tool->setPacing(fastPacing());
    tool->setDelegate(delegate);
  }
  ~SimulatedScan() {
    if (tool->scanning()) tool->cancelScan();
    pumpUntil([&] { return delegate->has("didCancel"); }, 5s);
  }
  bool waitFor(const std::string& event, std::chrono::milliseconds timeout = 15s) {
    return pumpUntil([&] { return delegate->has(event); }, timeout);
  }
  bool waitForResponses(std::size_t count) {
    return pumpUntil([&] { return delegate->responses.size() >= count; });
  }
  // Commands the simulator received, in order.
  std::vector<std::string> wire() const {
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> wireAfter(const std::string& command) const {
    auto all = wire();
    auto found = std::find(all.begin(), all.end(), command);
    return found == all.end() ? std::vector<std::string>{} : std::vector<std::string>(found + 1, all.end());
  }

  TemporaryHome home;
  std::filesystem::path trace;
  std::unique_ptr<Elm327Simulator> simulator;
  std::shared_ptr<ELM327> tool;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

std::vector<int> pids(std::initializer_list<int> list) { return list; }

}  // namespace

TEST(ELM327Simulator, InitialisesEveryCarProfile) {
  struct Case {
    std::string profile;
    int protocol;
    std::vector<int> mustSupport;
  };
  const Case cases[] = {
      {"can11-500k", kScanToolProtocolCAN11bit500KB, pids({0x01, 0x0C, 0x0D, 0x21, 0x42, 0x4E})},
      {"can29-500k", kScanToolProtocolCAN29bit500KB, pids({0x0C, 0x0D})},
      {"iso9141-kline", kScanToolProtocolISO9141Keywords0808, pids({0x0C, 0x0D, 0x1C})},
      {"can11-two-ecus", kScanToolProtocolCAN11bit500KB, pids({0x0C, 0x0D})},
      {"can11-diesel-c4", kScanToolProtocolCAN11bit500KB, pids({0x0C, 0x5C, 0x78, 0xA6, 0xC4})},
  };
  for (const auto& c : cases) {
    SimulatedScan scan({"--profile", Elm327Simulator::profile(c.profile).string()});
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize")) << c.profile;
    EXPECT_EQ(scan.delegate->events.front(), "didStart");
    EXPECT_TRUE(scan.delegate->has("didConnect")) << c.profile;
    EXPECT_EQ(scan.tool->scanToolProtocol(), c.protocol) << c.profile;
    EXPECT_EQ(scan.tool->initState(), 0);
    EXPECT_EQ(scan.tool->scanToolState(), STATE_IDLE);
    for (int pid : c.mustSupport) EXPECT_TRUE(scan.tool->isService01PIDSupported(static_cast<unsigned>(pid))) << c.profile << " " << pid;
    for (int pid : scan.tool->supportedSensors()) {
      EXPECT_LE(pid, kScanToolHighestSensorPID);
      EXPECT_NE(pid % 0x20, 0);
    }
    EXPECT_TRUE(scan.delegate->allOnMainThread);
    auto wire = scan.wire();
    // Warm start, echo off, identification, the bitmaps (01 00 asked again after "SEARCHING..."), protocol.
    ASSERT_GE(wire.size(), 5u);
    EXPECT_EQ(wire[0], "AT WS");
    EXPECT_EQ(wire[1], "AT E0");
    EXPECT_EQ(wire[2], "AT I");
    EXPECT_EQ(wire.back(), "AT DPN");
    EXPECT_GE(std::count(wire.begin(), wire.end(), "01 00"), 2) << "first answer was SEARCHING...";
  }
}

// Each bitmap that names the next group is followed by that group's request, up to C0.
TEST(ELM327Simulator, BitmapGroupsAsFarAsTheCarNamesThem) {
  struct Case {
    std::vector<std::string> simulatorArguments;
    std::vector<std::string> bitmaps;
  };
  const Case cases[] = {
      {{}, {"01 00", "01 20", "01 40"}},
      {{"--profile", Elm327Simulator::profile("can11-diesel-c4").string()},
       {"01 00", "01 20", "01 40", "01 60", "01 80", "01 a0", "01 c0"}},  // as sent: lower-case hex
  };
  for (const auto& c : cases) {
    SimulatedScan scan(c.simulatorArguments);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize"));
    std::vector<std::string> bitmaps;
    for (const auto& command : scan.wire()) {
      if (command.rfind("01 ", 0) == 0 && (bitmaps.empty() || bitmaps.back() != command)) bitmaps.push_back(command);
    }
    EXPECT_EQ(bitmaps, c.bitmaps);
    EXPECT_EQ(scan.wire().back(), "AT DPN");
  }
}

TEST(ELM327Simulator, TheDefaultCarsBitmapsEndAtGroup40) {
  SimulatedScan scan({});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  auto supported = scan.tool->supportedSensors();
  EXPECT_EQ(std::count(supported.begin(), supported.end(), 0x51), 1) << "in group 0x40, which names no further group";
  EXPECT_EQ(std::count(supported.begin(), supported.end(), 0x4E), 1);
}

TEST(ELM327Simulator, TwoControlUnitsGiveTwoRecordsPerReply) {
  SimulatedScan scan({"--profile", Elm327Simulator::profile("can11-two-ecus").string()});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  // The supported list is the union of both units' bitmaps, each PID once, ascending: the
  // gearbox reports only PIDs that the engine unit reports too.
  auto supported = scan.tool->supportedSensors();
  EXPECT_EQ(supported, pids({0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
                             0x11, 0x13, 0x14, 0x15, 0x1C, 0x1F, 0x21, 0x2F, 0x31, 0x33, 0x41, 0x42, 0x46}));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->count("response") >= 2; }));
  EXPECT_GE(scan.delegate->responses.size(), 2 * scan.delegate->count("response") - 2);
}

TEST(ELM327Simulator, APidOfTwoControlUnitsIsPolledOncePerPass) {
  SimulatedScan scan({"--profile", Elm327Simulator::profile("can11-two-ecus").string()});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  auto supported = scan.tool->supportedSensors();
  scan.tool->setSensorScanTargets(supported);  // as the dashboard does
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->voltages.size() >= 2; }));
  auto polled = scan.wireAfter("AT RV");
  auto passEnd = std::find(polled.begin(), polled.end(), "AT RV");
  ASSERT_NE(passEnd, polled.end());
  std::vector<std::string> pass(polled.begin(), passEnd);
  EXPECT_EQ(pass.size(), supported.size());
  std::sort(pass.begin(), pass.end());
  EXPECT_EQ(std::adjacent_find(pass.begin(), pass.end()), pass.end()) << "a PID polled twice in one pass";
}

TEST(ELM327Simulator, CommandOrderOnTheWireWithTheVoltageReadBetweenPasses) {
  SimulatedScan scan({});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->voltages.size() >= 2; }));
  auto polled = scan.wireAfter("AT DPN");
  polled.resize(6);
  EXPECT_EQ(polled, (std::vector<std::string>{"01 0c", "01 0d", "AT RV", "01 0c", "01 0d", "AT RV"}));
  EXPECT_EQ(scan.delegate->voltages.front().back(), 'V');
  for (const auto& record : scan.delegate->responses) {
    EXPECT_EQ(record->mode(), 1u);
    EXPECT_TRUE(record->pid() == 0x0C || record->pid() == 0x0D) << "the voltage is text, never a record";
  }
}

TEST(ELM327Simulator, NoDataKeepsPollingAndTroubleCodesGoFirst) {
  SimulatedScan scan({});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0A, 0x0C});  // 0x0A is not supported: "NO DATA"
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->count("noData") >= 2 && scan.delegate->responses.size() >= 2; }));

  scan.delegate->responses.clear();
  scan.tool->getTroubleCodes();
  scan.tool->getPendingTroubleCodes();
  ASSERT_TRUE(pumpUntil([&] {
    int services = 0;
    for (const auto& r : scan.delegate->responses) services |= (r->mode() == 3 ? 1 : 0) | (r->mode() == 7 ? 2 : 0);
    return services == 3;
  }));
  for (const auto& record : scan.delegate->responses) {
    if (record->mode() == 3) {
      EXPECT_EQ(record->data(), (Bytes{0x01, 0x33, 0x03, 0x00, 0x04, 0x20}));  // P0133 P0300 P0420
    } else if (record->mode() == 7) {
      EXPECT_EQ(record->data(), (Bytes{0x01, 0x71}));  // P0171
    }
  }
  auto polled = scan.wireAfter("AT DPN");
  auto stored = std::find(polled.begin(), polled.end(), "03");
  ASSERT_NE(stored, polled.end());
  EXPECT_EQ(*(stored + 1), "07") << "one-off requests go in the order queued, before further polls";

  scan.tool->clearTroubleCodes();
  ASSERT_TRUE(pumpUntil([&] {
    return std::any_of(scan.delegate->responses.begin(), scan.delegate->responses.end(),
                       [](const auto& r) { return r->mode() == 4; });
  }));
  scan.delegate->responses.clear();
  scan.tool->getTroubleCodes();
  ASSERT_TRUE(pumpUntil([&] {
    return std::any_of(scan.delegate->responses.begin(), scan.delegate->responses.end(),
                       [](const auto& r) { return r->mode() == 3; });
  }));
  for (const auto& record : scan.delegate->responses) {
    if (record->mode() == 3) {
      EXPECT_FALSE(record->data()) << "no codes after clearing";
    }
  }
}

// What quirky adapters do, each on its switch; the scan must initialise and poll through all of it.
TEST(ELM327Simulator, QuirkyAdaptersStillScan) {
  const std::vector<std::vector<std::string>> quirks = {
      {"--echo-off"},
      {"--sticky-echo"},
      {"--linefeeds"},
      {"--mixed-line-ends"},
      {"--split", "3"},
      {"--garbage"},
      {"--dpn-digit"},
      {"--latency-ms", "30"},
      {"--answer", "ATRV=?"},
      {"--pending-on", "0C"},
      {"--pending-on", "0C", "--pending-prompt"},
      {"--profile", Elm327Simulator::profile("iso9141-kline").string(), "--linefeeds"},
  };
  for (const auto& quirk : quirks) {
    std::string name;
    for (const auto& part : quirk) name += part + " ";
    SimulatedScan scan(quirk);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize")) << name;
    scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
    ASSERT_TRUE(pumpUntil([&] {
      return std::count_if(scan.delegate->responses.begin(), scan.delegate->responses.end(),
                           [](const auto& r) { return r->mode() == 1; }) >= 6;
    })) << name;
    for (const auto& record : scan.delegate->responses) {
      EXPECT_EQ(record->mode(), 1u) << name;  // "7F 01 78" (still working) is no reply: the answer is
      EXPECT_TRUE(record->pid() == 0x0C || record->pid() == 0x0D) << name << record->pid();
      EXPECT_EQ(record->data()->size(), record->pid() == 0x0C ? 2u : 1u) << name;
    }
    // A reply in pieces is delivered once: never more records than requests.
    auto polls = scan.wireAfter("AT DPN");
    EXPECT_LE(scan.delegate->count("response"), polls.size()) << name;
  }
}

TEST(ELM327Simulator, MultiFrameTroubleCodesBecomeOneRecord) {
  SimulatedScan scan({"--multiframe"});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->getTroubleCodes();
  ASSERT_TRUE(pumpUntil([&] { return !scan.delegate->responses.empty(); }));
  auto record = scan.delegate->responses.front();
  EXPECT_EQ(record->mode(), 3u);
  EXPECT_EQ(record->data(), (Bytes{0x01, 0x33, 0x03, 0x00, 0x04, 0x20}));
  EXPECT_EQ(scan.delegate->responses.size(), 1u);
}

TEST(ELM327Simulator, AnErrorReplyWhilePollingDoesNotSilenceTheScan) {
  SimulatedScan scan({"--error-on", "0D"});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->count("noData") >= 3 && scan.delegate->responses.size() >= 3; }));
  EXPECT_EQ(scan.tool->scanToolState() == STATE_INITIALIZING, false);
}

TEST(ELM327Simulator, AReplyThatNeverEndsIsDiscardedAndTheScanGoesOn) {
  SimulatedScan scan({"--endless"});
  LogCapture log;
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 2; }));
  EXPECT_TRUE(scan.delegate->has("timeout:01 0c"));
  EXPECT_TRUE(log.contains("without prompt discarded"));
}

TEST(ELM327Simulator, ADroppedConnectionIsReported) {
  SimulatedScan scan({"--drop-after", "12"});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(scan.waitFor("didDisconnect"));
  scan.tool->cancelScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
}

TEST(ELM327Simulator, NoAdapterOnThePortFailsToInitialiseThenCancels) {
  TemporaryHome home;
  int closedPort;
  {
    Elm327Simulator gone;
    closedPort = gone.port();
  }
  auto tool = std::static_pointer_cast<ELM327>(ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327));
  tool->setHost("127.0.0.1");
  tool->setPort(closedPort);
  ScanToolPacing pacing = fastPacing();
  pacing.initPollInterval = 10ms;
  tool->setPacing(pacing);
  auto delegate = std::make_shared<RecordingDelegate>();
  tool->setDelegate(delegate);
  tool->startScan();
  ASSERT_TRUE(pumpUntil([&] { return delegate->has("didCancel"); }));
  auto failed = std::find(delegate->events.begin(), delegate->events.end(), "didFailToInitialize");
  ASSERT_NE(failed, delegate->events.end());
  EXPECT_EQ(delegate->events.back(), "didCancel");
  EXPECT_FALSE(delegate->has("didConnect"));
  tool->cancelScan();
}

TEST(ELM327Simulator, CancelDuringPolling) {
  SimulatedScan scan({});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(scan.waitForResponses(3));
  scan.tool->cancelScan();
  ASSERT_TRUE(scan.waitFor("didCancel", 2s));
  EXPECT_EQ(scan.tool->scanToolState(), STATE_INITIALIZING);
  EXPECT_TRUE(scan.tool->supportedSensors().empty());
}

TEST(ELM327Simulator, ShippedPacingInitialisesWithinItsLimit) {
  SimulatedScan scan({}, /*shippedPacing=*/true);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize", 12s));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(scan.waitForResponses(4));
  ASSERT_FALSE(scan.delegate->voltages.empty());
}

namespace {
std::shared_ptr<FixedLocationSource> g_position;
std::shared_ptr<LocationSource> fixedPosition() { return g_position; }
double secondsSince1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

TEST(ELM327Simulator, RepliesAreStampedWithThePositionOnlyWhenAsked) {
  for (bool useLocation : {true, false}) {
    g_position = std::make_shared<FixedLocationSource>(Position{51.5, -0.12, 35.0, 4.0, 6.0, 13.0, secondsSince1970() - 60});
    setLocationSourceFactory(fixedPosition);
    SimulatedScan scan({});
    scan.tool->setUseLocation(useLocation);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize"));
    scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
    ASSERT_TRUE(scan.waitForResponses(2));
    for (const auto& record : scan.delegate->responses) {
      EXPECT_EQ(record->latitude(), useLocation ? 51.5 : -1.0);
      EXPECT_EQ(record->gpsSpeed(), useLocation ? 13.0 : -1.0);
    }
    // Updates run whatever useLocation says; a stale fix asks for a fresh one.
    EXPECT_GE(g_position->startCount, useLocation ? 2 : 1);
    scan.tool->cancelScan();
    ASSERT_TRUE(scan.waitFor("didCancel"));
    EXPECT_GE(g_position->stopCount, 1);
    setLocationSourceFactory(nullptr);
  }
}

TEST(ELM327Simulator, ARestartAfterCancellingDuringTheVoltageReadDeliversRecords) {
  SimulatedScan scan({"--latency-ms", "300"});
  ScanToolPacing slowAdapter = fastPacing();
  slowAdapter.initPollLimit = 100;  // every initialisation step waits 300 ms for its reply
  scan.tool->setPacing(slowAdapter);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(scan.waitForResponses(1));
  pumpFor(100ms);  // "AT RV" is now under way
  scan.tool->cancelScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));

  scan.delegate->events.clear();
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  std::size_t before = scan.delegate->responses.size();
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() > before; }));
  EXPECT_EQ(scan.delegate->responses[before]->pid(), 0x0Cu);
  auto sinceStart = std::find(scan.delegate->events.begin(), scan.delegate->events.end(), "didInitialize");
  EXPECT_EQ(std::count(sinceStart, scan.delegate->events.end(), "voltage"), 0) << "a record taken for the voltage";
  for (const auto& text : scan.delegate->voltages) EXPECT_EQ(text.back(), 'V') << text;
}

namespace {

std::size_t countOf(const std::vector<std::string>& wire, const std::string& command) {
  return static_cast<std::size_t>(std::count(wire.begin(), wire.end(), command));
}

}  // namespace

TEST(ELM327SimulatorInitialisation, AQuestionMarkGoesBackToTheWarmStart) {
  SimulatedScan scan({"--answer", "ATI=?"});
  scan.tool->startScan();
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->count("didConnect") >= 2; }));
  auto wire = scan.wire();
  ASSERT_GE(wire.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 4),
            (std::vector<std::string>{"AT WS", "AT E0", "AT I", "AT WS"}));
  EXPECT_FALSE(scan.delegate->has("didInitialize"));
}

TEST(ELM327SimulatorInitialisation, NoProtocolYetRepeatsTheProtocolRequestUntilTheTimeOut) {
  for (const auto& arguments : {std::vector<std::string>{"--dpn-zero"}, std::vector<std::string>{"--answer", "ATDPN=A0"}}) {
    SimulatedScan scan(arguments);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didFailToInitialize")) << arguments[0];
    EXPECT_FALSE(scan.delegate->has("didInitialize"));
    EXPECT_EQ(scan.tool->scanToolProtocol(), kScanToolProtocolNone);
    auto wire = scan.wire();
    EXPECT_GE(countOf(wire, "AT DPN"), 3u) << arguments[0];
    auto firstDpn = std::find(wire.begin(), wire.end(), "AT DPN");
    EXPECT_EQ(countOf(std::vector<std::string>(firstDpn, wire.end()), "AT DPN"),
              static_cast<std::size_t>(wire.end() - firstDpn)) << "nothing but AT DPN after the first";
  }
}

TEST(ELM327SimulatorInitialisation, ProtocolNumbersOfAllThirteenEntries) {
  const std::pair<const char*, int> cases[] = {
      {"A0", kScanToolProtocolNone},          {"A1", kScanToolProtocolJ1850PWM},
      {"A2", kScanToolProtocolJ1850VPW},      {"A3", kScanToolProtocolISO9141Keywords0808},
      {"A4", kScanToolProtocolKWP2000SlowInit}, {"A5", kScanToolProtocolKWP2000FastInit},
      {"A6", kScanToolProtocolCAN11bit500KB}, {"A7", kScanToolProtocolCAN29bit500KB},
      {"A8", kScanToolProtocolCAN11bit250KB}, {"A9", kScanToolProtocolCAN29bit250KB},
      {"AA", kScanToolProtocolCAN29bit250KB}, {"AB", kScanToolProtocolNone},
      {"AC", kScanToolProtocolNone},
  };
  for (const auto& [answer, code] : cases) {
    SimulatedScan scan({"--answer", std::string("ATDPN=") + answer});
    ScanToolPacing quick = fastPacing();
    quick.initPollInterval = 20ms;
    scan.tool->setPacing(quick);
    scan.tool->startScan();
    ASSERT_TRUE(pumpUntil([&] { return scan.delegate->has("didInitialize") || scan.delegate->has("didFailToInitialize"); }))
        << answer;
    EXPECT_EQ(scan.tool->scanToolProtocol(), code) << answer;
    EXPECT_EQ(scan.delegate->has("didInitialize"), code != kScanToolProtocolNone) << answer;
  }
}

// Each step takes only the reply it asked for; anything else is an error reply, so no
// answer to another command is ever stored as a protocol or a PID bitmap.
TEST(ELM327SimulatorInitialisation, RepliesOfAnotherShapeAreErrorReplies) {
  const std::vector<std::vector<std::string>> adapters = {
      {"--late-replies"},
      {"--answer", "ATDPN=41 00 BE 3E B8 11"},
      {"--answer", "0120=41 00 BE 3E B8 13"},
      {"--answer", "ATE0=ELM327 v1.5"},
  };
  for (const auto& adapter : adapters) {
    std::string name = adapter.back();
    SimulatedScan scan(adapter);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didFailToInitialize")) << name;
    EXPECT_FALSE(scan.delegate->has("didInitialize")) << name;
    EXPECT_EQ(scan.tool->scanToolProtocol(), kScanToolProtocolNone) << name;
    EXPECT_GE(countOf(scan.wire(), "AT WS"), 2u) << name << ": the sequence starts over";
  }
}

TEST(ELM327Simulator, ALineThatIsNotWholeHexPairsGivesNoRecord) {
  LogCapture log;
  // A stray prompt cuts the engine-speed reply; the speed reply lost its last digit.
  SimulatedScan scan({"--answer", "010C=41 0C 1>A F8", "--answer", "010D=41 0D 3"});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D, 0x05});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 3 && scan.delegate->count("noData") >= 4; }));
  for (const auto& record : scan.delegate->responses) EXPECT_EQ(record->pid(), 0x05u);
  EXPECT_TRUE(log.contains("not whole hex byte pairs"));
}

TEST(ELM327Simulator, AStrayPromptInsideAReplyEndsNothingAndTheReplyIsRefused) {
  LogCapture log;
  // Cut at the stray prompt, "41 0C 1A" would read as whole hex pairs: a wrong engine speed.
  SimulatedScan scan({"--answer", "010C=41 0C 1A>F8"});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 3 && scan.delegate->count("noData") >= 3; }));
  for (const auto& record : scan.delegate->responses) EXPECT_EQ(record->pid(), 0x0Du) << "a shortened reply was kept";
  EXPECT_TRUE(log.contains("Malformed reply refused"));
  EXPECT_FALSE(log.contains("bytes after the prompt")) << "the rest of the reply was taken for stale bytes";
}

TEST(ELM327Simulator, AReplyTooLongForTheBufferIsDiscardedUpToItsPrompt) {
  // Lines of digits and blanks, so that wherever the buffer cuts it, the rest looks like data.
  std::string longReply = "010C=41 0C 11 11";
  for (int i = 0; i < 150; ++i) longReply += "|41 0C 11 11";
  SimulatedScan scan({"--answer", longReply});
  LogCapture log;
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 3 && scan.delegate->count("noData") >= 2; }));
  for (const auto& record : scan.delegate->responses) EXPECT_EQ(record->pid(), 0x0Du) << "part of the long reply kept";
  EXPECT_TRUE(log.contains("without prompt discarded"));
  for (const auto& event : scan.delegate->events) EXPECT_EQ(event.rfind("timeout:", 0), std::string::npos) << event;
}

namespace {

// A slow line: the stream takes one byte per write, and has room again only 20 ms later.
class OneByteAtATime : public OutputStream {
 public:
  explicit OneByteAtATime(std::shared_ptr<OutputStream> line) : _line(std::move(line)) {}
  void open() override { _line->open(); }
  void close() override { _line->close(); }
  StreamStatus status() override { return _line->status(); }
  std::optional<PlatformError> error() const override { return _line->error(); }
  bool hasSpaceAvailable() override {
    return std::chrono::steady_clock::now() >= _roomAt && _line->hasSpaceAvailable();
  }
  ssize_t write(const std::uint8_t* bytes, std::size_t length) override {
    if (length == 0 || std::chrono::steady_clock::now() < _roomAt) return 0;
    _roomAt = std::chrono::steady_clock::now() + 20ms;
    return _line->write(bytes, 1);
  }

 private:
  std::shared_ptr<OutputStream> _line;
  std::chrono::steady_clock::time_point _roomAt;
};

class SlowLineELM327 : public ELM327 {
 public:
  StreamPair makeStreams() override {
    StreamPair pair = ELM327::makeStreams();
    pair.output = std::make_shared<OneByteAtATime>(pair.output);
    return pair;
  }
};

}  // namespace

TEST(ELM327Simulator, ALineThatTakesOneByteAtATimeGetsWholeCommands) {
  SimulatedScan scan({});
  auto tool = ScanTool::make<SlowLineELM327>();
  tool->setHost(scan.simulator->host());
  tool->setPort(scan.simulator->port());
  ScanToolPacing pacing = fastPacing();
  pacing.initPollInterval = 20ms;
  pacing.initPollLimit = 400;
  pacing.replyTimeLimit = 80ms;  // less than one command takes to go out
  tool->setPacing(pacing);
  tool->setDelegate(scan.delegate);
  tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize", 30s));
  tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(scan.waitForResponses(4));
  auto wire = scan.wire();
  EXPECT_EQ(wire[0], "AT WS");
  EXPECT_EQ(wire.back().find('\\'), std::string::npos) << wire.back();
  for (const auto& event : scan.delegate->events) {
    EXPECT_EQ(event.rfind("timeout:", 0), std::string::npos) << "the reply wait began before the last byte";
  }
  tool->cancelScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
}

namespace {

ScanToolPacing fastMode() {
  ScanToolPacing pacing;  // the shipped values, as time-outs only
  pacing.fast = true;
  pacing.replyTimeLimit = 1000ms;
  return pacing;
}

// Every request after initialisation got exactly one answer event, in order: no reply is
// lost and none is taken for another request's.
std::size_t answerEvents(const RecordingDelegate& delegate) {
  std::size_t answers = 0;
  for (const auto& event : delegate.events) {
    answers += event == "response" || event == "noData" || event == "voltage" || event.rfind("timeout:", 0) == 0;
  }
  return answers;
}

}  // namespace

TEST(ELM327SimulatorFast, EveryReplyArrivesAndNoRequestGoesBeforeThePrompt) {
  const std::vector<std::vector<std::string>> adapters = {
      {},
      {"--split", "3"},
      {"--latency-ms", "20"},
      {"--linefeeds"},
      {"--echo-off"},
      {"--error-on", "0D"},
      {"--garbage"},
      {"--endless"},
  };
  for (const auto& adapter : adapters) {
    std::string name = adapter.empty() ? "faithful" : adapter.front();
    SimulatedScan scan(adapter);
    scan.tool->setPacing(fastMode());
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize")) << name;
    scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
    ASSERT_TRUE(pumpUntil([&] { return answerEvents(*scan.delegate) >= 20; })) << name;
    scan.tool->cancelScan();
    ASSERT_TRUE(scan.waitFor("didCancel")) << name;
    auto polled = scan.wireAfter("AT DPN");
    std::size_t answers = answerEvents(*scan.delegate);
    EXPECT_TRUE(answers == polled.size() || answers + 1 == polled.size())
        << name << ": " << answers << " answers to " << polled.size() << " requests";
    for (const auto& record : scan.delegate->responses) {
      EXPECT_TRUE(record->pid() == 0x0C || record->pid() == 0x0D) << name;
      EXPECT_EQ(record->data()->size(), record->pid() == 0x0C ? 2u : 1u) << name;
    }
    for (const auto& text : scan.delegate->voltages) EXPECT_EQ(text.back(), 'V') << name;
  }
}

// Fast mode reads the voltage on a clock: however short the pass, the targets have
// the line. An interval of zero reads it at every pass, as the default pacing does.
TEST(ELM327SimulatorFast, TheVoltageIsReadOnAClockInsteadOfEveryPass) {
  for (auto interval : {std::chrono::milliseconds(0), std::chrono::milliseconds(std::chrono::hours(1))}) {
    SimulatedScan scan({});
    ScanToolPacing pacing = fastMode();
    pacing.fastVoltageInterval = interval;
    scan.tool->setPacing(pacing);
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize"));
    scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
    ASSERT_TRUE(pumpUntil([&] { return answerEvents(*scan.delegate) >= 60; }));
    scan.tool->cancelScan();
    ASSERT_TRUE(scan.waitFor("didCancel"));
    std::size_t voltage = 0, targets = 0;
    for (const auto& command : scan.wireAfter("AT DPN")) {
      if (command == "AT RV") ++voltage;
      else if (command.rfind("01 0c", 0) == 0 || command.rfind("01 0d", 0) == 0) ++targets;
    }
    if (interval.count() == 0) {
      EXPECT_GE(voltage + 1, targets / 2) << "one voltage read per pass of two targets";
    } else {
      EXPECT_EQ(voltage, 1u) << "the first pass reads it, then not for an hour";
      EXPECT_GE(targets, 59u);
    }
  }
}

// A main thread that falls behind holds the scan back instead of letting events pile up
// (the screens once fell thousands of replies behind); none is lost when it catches up.
TEST(ELM327SimulatorFast, AMainThreadThatFallsBehindHoldsTheScanBackAndLosesNothing) {
  SimulatedScan scan({});
  scan.tool->setPacing(fastMode());
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  std::this_thread::sleep_for(700ms);  // the main thread busy elsewhere
  auto sentWhileBusy = scan.wireAfter("AT DPN").size();
  EXPECT_LE(sentWhileBusy, kMaxEventsInFlight + 8) << "at most a queue's worth of requests";
  ASSERT_TRUE(pumpUntil([&] { return answerEvents(*scan.delegate) >= sentWhileBusy + 50; }));
  scan.tool->cancelScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
  auto polled = scan.wireAfter("AT DPN");
  std::size_t answers = answerEvents(*scan.delegate);
  EXPECT_TRUE(answers == polled.size() || answers + 1 == polled.size()) << answers << " answers to " << polled.size();
}

TEST(ELM327SimulatorFast, ADroppedConnectionIsReportedOnceWithoutSpinning) {
  SimulatedScan scan({"--drop-after", "40"});
  scan.tool->setPacing(fastMode());
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(scan.waitFor("didDisconnect"));
  std::clock_t cpuBefore = std::clock();
  pumpFor(300ms);
  double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  EXPECT_LT(cpuSeconds, 0.1) << "the scan thread must sleep, not spin, on a dead connection";
  EXPECT_EQ(scan.delegate->count("didDisconnect"), 1u);
}

TEST(ELM327SimulatorFast, CancelEndsTheScanPromptly) {
  SimulatedScan scan({});
  scan.tool->setPacing(fastMode());
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(scan.waitForResponses(10));
  auto cancelled = std::chrono::steady_clock::now();
  scan.tool->cancelScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 100ms);
}

TEST(ELM327SimulatorFast, TheResponseCountIsLearntRaisedAndDroppedWhenRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> adapter;
    std::vector<std::string> requests;  // the first engine-speed requests on the wire
  };
  const Case cases[] = {
      {"learnt from the first reply", {}, {"01 0c", "01 0c 1", "01 0c 1"}},
      {"raised when a second unit answers",
       {"--profile", Elm327Simulator::profile("can11-two-ecus").string(), "--answer", "010C=41 0C 1A F8"},
       {"01 0c", "01 0c 1", "01 0c 2", "01 0c 2"}},
      {"dropped after a clone's \"?\"", {"--suffix-refused"}, {"01 0c", "01 0c 1", "01 0c", "01 0c"}},
  };
  for (const auto& c : cases) {
    SimulatedScan scan(c.adapter);
    scan.tool->setPacing(fastMode());
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize")) << c.what;
    scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
    auto engineSpeed = [&] {
      std::vector<std::string> requests;
      for (const auto& command : scan.wireAfter("AT DPN")) {
        if (command.rfind("01 0c", 0) == 0) requests.push_back(command);
      }
      return requests;
    };
    ASSERT_TRUE(pumpUntil([&] { return engineSpeed().size() >= c.requests.size(); })) << c.what;
    auto requests = engineSpeed();
    requests.resize(c.requests.size());
    EXPECT_EQ(requests, c.requests) << c.what;
  }
}

TEST(ELM327Simulator, TheDefaultPacingSendsNoResponseCount) {
  SimulatedScan scan({});
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  ASSERT_TRUE(scan.waitForResponses(3));
  for (const auto& command : scan.wireAfter("AT DPN")) EXPECT_TRUE(command == "01 0c" || command == "AT RV") << command;
}

TEST(ELM327SimulatorFast, InitialisationAsksForAdaptiveTimingAndTakesAQuestionMark) {
  for (const auto& adapter : {std::vector<std::string>{}, std::vector<std::string>{"--answer", "ATAT1=?"}}) {
    SimulatedScan scan(adapter);
    scan.tool->setPacing(fastMode());
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize"));
    auto wire = scan.wire();
    ASSERT_GE(wire.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 4),
              (std::vector<std::string>{"AT WS", "AT E0", "AT AT1", "AT I"}));
    EXPECT_EQ(scan.delegate->count("didConnect"), 1u) << "no fresh start after the \"?\"";
  }
}

TEST(ELM327SimulatorFast, AnIdleScanWakesForAQueuedRequestAndNewTargets) {
  SimulatedScan scan({});
  scan.tool->setPacing(fastMode());
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  pumpFor(100ms);  // nothing to send: the scan thread sleeps
  EXPECT_TRUE(scan.wireAfter("AT DPN").empty());
  scan.tool->getTroubleCodes();
  ASSERT_TRUE(pumpUntil([&] { return !scan.delegate->responses.empty(); }));
  EXPECT_EQ(scan.delegate->responses.front()->mode(), 3u);
  scan.tool->setSensorScanTargets(std::vector<int>{0x0D});
  ASSERT_TRUE(pumpUntil([&] {
    return std::any_of(scan.delegate->responses.begin(), scan.delegate->responses.end(),
                       [](const auto& record) { return record->pid() == 0x0D; });
  }));
}

namespace {

const std::vector<int> kSixTargets = {0x0C, 0x0D, 0x05, 0x0F, 0x10, 0x11};

// Each target's records among those delivered so far.
std::map<int, std::size_t> recordsPerTarget(const RecordingDelegate& delegate) {
  std::map<int, std::size_t> counts;
  for (const auto& record : delegate.responses) ++counts[static_cast<int>(record->pid())];
  return counts;
}

bool everyTargetAnsweredAtLeast(const RecordingDelegate& delegate, std::size_t times) {
  auto counts = recordsPerTarget(delegate);
  return std::all_of(kSixTargets.begin(), kSixTargets.end(), [&](int pid) { return counts[pid] >= times; });
}

}  // namespace

// On CAN, fast mode asks the six targets in one request, and each PID's answer arrives
// as a record of its own with that PID's data.
TEST(ELM327SimulatorFast, SixTargetsGoInOneRequestOnCan) {
  SimulatedScan scan({});
  scan.tool->setPacing(fastMode());
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(kSixTargets);
  ASSERT_TRUE(pumpUntil([&] { return everyTargetAnsweredAtLeast(*scan.delegate, 10); }));
  scan.tool->cancelScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
  std::size_t sixAtOnce = 0;
  for (const auto& command : scan.wireAfter("AT DPN")) {
    if (command == "AT RV") continue;
    EXPECT_EQ(command.rfind("01 0c 0d 05 0f 10 11", 0), 0u) << command;
    ++sixAtOnce;
  }
  EXPECT_GE(sixAtOnce, 10u);
  for (const auto& record : scan.delegate->responses) {
    EXPECT_EQ(record->data()->size(), record->pid() == 0x0C || record->pid() == 0x10 ? 2u : 1u);
    Bytes raw{0x41, static_cast<std::uint8_t>(record->pid())};
    raw.insert(raw.end(), record->data()->begin(), record->data()->end());
    EXPECT_EQ(*record->rawData(), raw) << "as the reply to that PID alone";
  }
}

// A clone that cannot ask several PIDs, and a K-line car, get one PID per request: at most
// one request for several (answered "NO DATA" or "?"), then every PID is asked alone and answers.
TEST(ELM327SimulatorFast, WithoutMultiPidSupportEveryPidIsAskedAlone) {
  const std::vector<std::vector<std::string>> adapters = {
      {"--no-multi-pid"},
      {"--profile", Elm327Simulator::profile("iso9141-kline").string()},
  };
  for (const auto& adapter : adapters) {
    SimulatedScan scan(adapter);
    scan.tool->setPacing(fastMode());
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize")) << adapter.front();
    scan.tool->setSensorScanTargets(kSixTargets);
    ASSERT_TRUE(pumpUntil([&] { return everyTargetAnsweredAtLeast(*scan.delegate, 3); })) << adapter.front();
    scan.tool->cancelScan();
    ASSERT_TRUE(scan.waitFor("didCancel"));
    std::size_t several = 0, single = 0;
    for (const auto& command : scan.wireAfter("AT DPN")) {
      if (command == "AT RV") continue;
      bool onePid = command.size() <= 7;  // "01 0c" or "01 0c 1"
      several += !onePid;
      single += onePid;
    }
    EXPECT_LE(several, 1u) << adapter.front() << ": asked together after it was refused";
    EXPECT_GE(single, 18u) << adapter.front();
  }
}

// The third parameter is one the car does not have ("NO DATA"), or one it refuses (7F 22 31),
// or one whose header the adapter refuses ("?"): it is unanswered and the scan goes on.
TEST(ELM327SimulatorCustom, MakerParametersArePolledWithTheirHeaderAndDecodedByTheirFormulas) {
  enum class Third { NoData, Refused, HeaderRefused };
  struct Case {
    bool fast;
    Third third;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {false, Third::NoData, {}},
      {true, Third::Refused, {"--answer", "220101=7F 22 31"}},
      {true, Third::HeaderRefused, {"--answer", "ATSH7E1=?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.third));
    std::vector<std::string> arguments = {"--profile", SimulatorProcess::profile("can11-maker-parameters").string()};
    arguments.insert(arguments.end(), c.answers.begin(), c.answers.end());
    SimulatedScan scan(arguments);
    if (c.fast) scan.tool->setPacing(fastMode());
    CustomParameterDecoder decoder(parseCustomParameters(kMakerProfileParameters).parameters);
    ASSERT_EQ(decoder.parameters().size(), 3u);
    scan.tool->setCustomRequests(customRequestsOf(decoder.parameters()));
    scan.tool->startScan();
    ASSERT_TRUE(scan.waitFor("didInitialize"));
    scan.tool->setSensorScanTargets(
        std::vector<int>{0x0C, scanToolCustomTarget(0), scanToolCustomTarget(1), scanToolCustomTarget(2), 0x0D});
    std::map<std::size_t, double> values;
    std::size_t refusals = 0;
    ASSERT_TRUE(pumpUntil([&] {
      refusals = 0;
      for (const auto& record : scan.delegate->responses) {
        auto refusal = negativeResponseOf(*record);
        if (refusal) {
          EXPECT_EQ(refusal->service, 0x22);
          EXPECT_EQ(refusal->code, 0x31);
          EXPECT_EQ(decoder.parameterOf(refusal->service, record->pid()), std::optional<std::size_t>(2))
              << "the refusal takes the PID it refuses";
          ++refusals;
          continue;
        }
        auto index = decoder.parameterOf(record->mode(), record->pid());
        if (index && record->data()) values[*index] = decoder.valueOf(*index, *record->data()).value_or(-1);
      }
      return values.size() == 2 && (c.third == Third::Refused ? refusals : scan.delegate->unanswered.size()) >= 2;
    }));
    EXPECT_DOUBLE_EQ(values[0], 0x7B - 40);
    EXPECT_DOUBLE_EQ(values[1], 60.0);
    EXPECT_TRUE(scan.delegate->has("response")) << "the standard targets still answer";
    EXPECT_EQ(refusals > 0, c.third == Third::Refused);
    for (const auto& command : scan.delegate->unanswered) {
      EXPECT_EQ(command->customParameter(), std::optional<std::size_t>(2)) << command->description();
    }
    scan.tool->cancelScan();
    ASSERT_TRUE(scan.waitFor("didCancel"));

    // Each header goes on just before its request, and the adapter's own comes back before
    // any other request; a parameter without a header goes with the adapter's own. A header
    // the adapter refused changed nothing, and its request is not sent.
    auto polled = scan.wireAfter("AT DPN");
    std::string header = "7DF";
    std::size_t customRequests = 0;
    for (const auto& command : polled) {
      if (command.rfind("AT SH ", 0) == 0) {
        if (!(c.third == Third::HeaderRefused && command == "AT SH 7E1")) header = command.substr(6);
        continue;
      }
      if (command == "22 19 40") EXPECT_EQ(header, "7E0");
      else if (command == "22 01 01") EXPECT_EQ(header, "7E1");
      else EXPECT_EQ(header, "7DF") << command;
      customRequests += command.rfind("22 ", 0) == 0;
    }
    EXPECT_GE(customRequests, c.third == Third::HeaderRefused ? 2u : 3u);
    if (c.third == Third::HeaderRefused) {
      EXPECT_EQ(countOf(polled, "22 01 01"), 0u);
    }
  }
}
