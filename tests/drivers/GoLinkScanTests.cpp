// The GoLink driver over the accessory transport against the simulated accessory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "platform/Notifications.h"
#include "platform/accessory/AccessoryManager.h"
#include "scantool/EAController.h"
#include "scantool/golink/GoLink.h"
#include "tests/drivers/DriverTestSupport.h"
#include "tools/golink-sim/GoLinkSimulator.h"

using namespace drivertest;

namespace {

const Bytes kEngineSpeedRequest{0x07, 0xDF, 0x02, 0x01, 0x0C};
const Bytes kSpeedRequest{0x07, 0xDF, 0x02, 0x01, 0x0D};

struct GoLinkRig {
  explicit GoLinkRig(const simcar::CarProfile& profile = car(6)) : simulator(golinksim::GoLinkSimulator::make(profile)) {
    simulator->plugIn();
    EAController::sharedController().loadConnectedAccessories();
  }
  std::shared_ptr<golinksim::GoLinkSimulator> simulator;
  Scan scan{ScanTool::scanToolForDeviceType(kScanToolDeviceTypeGoLink)};
};

// The service 01 requests the simulator got after initialisation, as their PIDs.
std::vector<int> polledPids(const std::vector<Bytes>& requests) {
  std::vector<int> pids;
  for (const auto& request : requests) {
    if (request.size() == 5 && request[3] == 0x01 && request[4] % 0x20 != 0) pids.push_back(request[4]);
  }
  return pids;
}

}  // namespace

TEST(GoLinkScan, InitialisesFromTheBusTypeAndBitmapFrames) {
  GoLinkRig rig;
  rig.scan.tool->startScan();
  ASSERT_TRUE(rig.scan.waitFor("didInitialize"));
  EXPECT_EQ(rig.scan.tool->supportedSensors(), engineUnitPids());
  EXPECT_EQ(rig.scan.tool->scanToolProtocol(), kScanToolProtocolCAN11bit500KB);
  EXPECT_EQ(rig.scan.tool->scanToolState(), STATE_IDLE);
  EXPECT_EQ(rig.scan.delegate->count("didConnect"), 1u);
  // The exchange starts with our bus-type request, then one bitmap request per group.
  auto requests = rig.simulator->requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0], (Bytes{0x07, 0x00, 0x01, 0x01}));
  EXPECT_EQ(requests[1], (Bytes{0x07, 0xDF, 0x02, 0x01, 0x00}));
  EXPECT_EQ(requests[2], (Bytes{0x07, 0xDF, 0x02, 0x01, 0x20}));
  EXPECT_EQ(requests[3], (Bytes{0x07, 0xDF, 0x02, 0x01, 0x40}));
  EXPECT_TRUE(rig.scan.delegate->allOnMainThread);
}

TEST(GoLinkScan, TwoDataFramesInOneReadGiveTwoRecords) {
  GoLinkRig rig(car(6, true));
  rig.scan.tool->startScan();
  ASSERT_TRUE(rig.scan.waitFor("didInitialize"));
  rig.scan.tool->setSensorScanTargets(std::vector<int>{0x0D});
  ASSERT_TRUE(rig.scan.waitFor("response"));
  auto& records = rig.scan.delegate->responses;
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0]->pid(), 0x0Du);
  EXPECT_EQ(records[1]->pid(), 0x0Du);
  EXPECT_EQ(rig.scan.delegate->count("response") * 2, records.size());  // both units in every reply
  EXPECT_EQ(records[0]->protocol(), kScanToolProtocolCAN11bit500KB);
}

TEST(GoLinkScan, FramesSplitAcrossReadsAreJoined) {
  for (std::size_t splitAt : {1u, 4u}) {  // inside the header; after the header and one byte
    GoLinkRig rig(car(6, true));
    rig.simulator->setSplitAnswers(splitAt);
    rig.scan.tool->startScan();
    ASSERT_TRUE(rig.scan.waitFor("didInitialize")) << splitAt;
    EXPECT_EQ(rig.scan.tool->scanToolProtocol(), kScanToolProtocolCAN11bit500KB);
    EXPECT_EQ(rig.scan.tool->supportedSensors(), engineUnitPids());
    rig.scan.tool->setSensorScanTargets(std::vector<int>{0x0D});
    ASSERT_TRUE(pumpUntil([&] { return rig.scan.delegate->count("response") >= 6; })) << splitAt;
    for (const auto& record : rig.scan.delegate->responses) {
      EXPECT_EQ(record->pid(), 0x0Du) << splitAt;
      EXPECT_EQ(record->data()->size(), 1u) << splitAt;
    }
    EXPECT_EQ(rig.scan.delegate->count("response") * 2, rig.scan.delegate->responses.size()) << "both units each time";
    for (const auto& event : rig.scan.delegate->events) EXPECT_EQ(event.rfind("timeout:", 0), std::string::npos) << event;
  }
}

TEST(GoLinkScan, EngineSpeedGoesOutOnEveryOtherTurn) {
  GoLinkRig rig;
  rig.scan.tool->startScan();
  ASSERT_TRUE(rig.scan.waitFor("didInitialize"));
  rig.scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(pumpUntil([&] { return polledPids(rig.simulator->requests()).size() >= 8; }));
  auto pids = polledPids(rig.simulator->requests());
  pids.resize(8);
  EXPECT_EQ(pids, (std::vector<int>{0x0D, 0x0C, 0x0D, 0x0D, 0x0C, 0x0D, 0x0D, 0x0C}));
}

TEST(GoLinkScan, ErrorFrames) {
  struct Case {
    const char* what;
    Bytes frame;
    std::string event;     // expected delegate event, or empty
    std::string logLine;   // expected log text
  };
  const Case cases[] = {
      {"sleep", {0x01, 0x00, 0x06, 0x00, 0x07, 0xDF, 0x02, 0x01, 0x0D}, "willSleep", "*** SLEEP IN 2-SECONDS ***"},
      {"overrun", {0x01, 0x00, 0x06, 0x01, 0x07, 0xDF, 0x02, 0x01, 0x0D}, "", "*** BUFFER REQUEST OVERRUN FOR PID 13 ***"},
      {"no response", {0x01, 0x00, 0x06, 0x02, 0x07, 0xDF, 0x02, 0x01, 0x0D}, "timeout:07DF02010D",
       "*** NO RESPONSE FOR PID 13 ***"},
      {"unknown status", {0x01, 0x00, 0x06, 0x09, 0x07, 0xDF, 0x02, 0x01, 0x0D}, "", "*** UNKNOWN GOLINK ERROR STATUS ***"},
      {"unknown frame type", {0x05, 0x00, 0x01, 0x00}, "", "Received unknown GoLink frame type"},
      {"unknown system status", {0x07, 0x00, 0x02, 0x09, 0x00}, "", "*** UNKNOWN GOLINK SYSTEM STATUS ***"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    GoLinkRig rig;
    Bytes frame = c.frame;
    rig.simulator->setReplyOverride([frame](const Bytes& request) -> std::optional<Bytes> {
      if (request == kSpeedRequest) return frame;
      return std::nullopt;
    });
    rig.scan.tool->startScan();
    ASSERT_TRUE(rig.scan.waitFor("didInitialize")) << c.what;
    rig.scan.tool->setSensorScanTargets(std::vector<int>{0x0D, 0x05});
    // The scan goes on after the bad frame: the next target's reply arrives.
    ASSERT_TRUE(rig.scan.waitFor("response")) << c.what;
    EXPECT_EQ(rig.scan.delegate->responses.front()->pid(), 0x05u) << c.what;
    if (!c.event.empty()) {
      EXPECT_TRUE(rig.scan.delegate->has(c.event)) << c.what;
    }
    EXPECT_TRUE(log.contains(c.logLine)) << c.what;
  }
}

TEST(GoLinkScan, BadInputIsDroppedAndTheScanMovesOn) {
  struct Case {
    const char* what;
    Bytes reply;
    std::string logLine;
  };
  const Case cases[] = {
      {"incomplete frame", {0x00, 0xE8, 0x04, 0x41, 0x0D}, "Incomplete Frame"},
      {"overflowing read", Bytes(130, 0x00), "Error, overflow into _readBuf"},
      {"silence", {}, "No reply to 07DF02010D in time; moving on"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    GoLinkRig rig;
    Bytes reply = c.reply;
    rig.simulator->setReplyOverride([reply](const Bytes& request) -> std::optional<Bytes> {
      if (request == kSpeedRequest) return reply;
      return std::nullopt;
    });
    rig.scan.tool->startScan();
    ASSERT_TRUE(rig.scan.waitFor("didInitialize")) << c.what;
    rig.scan.tool->setSensorScanTargets(std::vector<int>{0x0D, 0x05});
    ASSERT_TRUE(rig.scan.waitFor("response")) << c.what;
    EXPECT_TRUE(log.contains(c.logLine)) << c.what;
    for (const auto& record : rig.scan.delegate->responses) EXPECT_EQ(record->pid(), 0x05u) << c.what;
  }
}

TEST(GoLinkScan, TroubleCodesGoBeforeTheNextPoll) {
  GoLinkRig rig;
  rig.scan.tool->startScan();
  ASSERT_TRUE(rig.scan.waitFor("didInitialize"));
  rig.scan.tool->getTroubleCodes();
  ASSERT_TRUE(rig.scan.waitFor("response"));
  auto& record = rig.scan.delegate->responses.front();
  EXPECT_EQ(record->mode(), 3u);
  EXPECT_EQ(record->data(), (Bytes{0x01, 0x33, 0x04, 0x20}));  // P0133, P0420
}

TEST(GoLinkScan, UnpluggedMidScanEndsTheScan) {
  GoLinkRig rig;
  rig.scan.tool->startScan();
  ASSERT_TRUE(rig.scan.waitFor("didInitialize"));
  rig.scan.tool->setSensorScanTargets(std::vector<int>{0x0D});
  ASSERT_TRUE(rig.scan.waitFor("response"));
  rig.simulator->unplug();
  ASSERT_TRUE(rig.scan.waitFor("didCancel", 5s));
  auto& events = rig.scan.delegate->events;
  auto disconnect = std::find(events.begin(), events.end(), "didDisconnect");
  ASSERT_NE(disconnect, events.end());
  EXPECT_LT(disconnect - events.begin(), std::find(events.begin(), events.end(), "didCancel") - events.begin());
  EXPECT_EQ(rig.scan.delegate->count("didDisconnect"), 1u);
  EXPECT_FALSE(rig.scan.delegate->has("didFailToInitialize"));
  EXPECT_FALSE(rig.scan.tool->scanning());
  EXPECT_EQ(rig.scan.tool->scanToolState(), STATE_INITIALIZING);
}

TEST(GoLinkScan, TimesOutWhenTheAdapterNeverAnswers) {
  LogCapture log;
  GoLinkRig rig;
  ScanToolPacing pacing = fastPacing();
  pacing.initPollInterval = 50ms;  // a one-second initialisation window
  rig.scan.tool->setPacing(pacing);
  rig.simulator->setReplyOverride([](const Bytes&) -> std::optional<Bytes> { return Bytes{}; });
  auto started = std::chrono::steady_clock::now();
  rig.scan.tool->startScan();
  ASSERT_TRUE(rig.scan.waitFor("didFailToInitialize"));
  auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(rig.scan.waitFor("didCancel"));
  // One window, not a second one after the accessory's event loop has given up.
  EXPECT_GE(elapsed, 950ms);
  EXPECT_LT(elapsed, 1600ms);
  EXPECT_EQ(rig.scan.delegate->count("didFailToInitialize"), 1u);
  EXPECT_FALSE(rig.scan.delegate->has("didInitialize"));
  EXPECT_EQ(log.count("Error initializing ScanTool, timeout"), 1u);
}

TEST(GoLinkScan, NoAccessoryMeansTheInitialisationTimeOut) {
  LogCapture log;
  Scan scan(ScanTool::scanToolForDeviceType(kScanToolDeviceTypeGoLink));
  EAController::sharedController().loadConnectedAccessories();
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
  EXPECT_TRUE(scan.delegate->has("didFailToInitialize"));
  EXPECT_TRUE(log.contains("creating session failed"));
}

TEST(EAController, FollowsConnectionsAndPostsGoLinkNotifications) {
  EAController& controller = EAController::sharedController();
  controller.registerForNotifications();
  controller.registerForNotifications();  // twice must not double anything
  std::atomic<int> connected{0}, disconnected{0};
  NotificationCenter& center = NotificationCenter::defaultCenter();
  int a = center.addObserver(kGoLinkScanToolConnectedNotification, [&](const Notification&) { ++connected; });
  int b = center.addObserver(kGoLinkScanToolDisconnectedNotification, [&](const Notification&) { ++disconnected; });

  auto other = AccessoryManager::sharedAccessoryManager().connectAccessory(nullptr, "Some dongle", {"org.example.other"});
  auto simulator = golinksim::GoLinkSimulator::make(car(6));
  simulator->plugIn();
  ASSERT_TRUE(pumpUntil([&] { return connected.load() == 1; }));
  pumpFor(50ms);
  EXPECT_EQ(connected.load(), 1);  // only the GoLink's name counts
  auto listed = controller.connectedAccessories();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), simulator->accessory()), 1);
  EXPECT_EQ(controller.accessoryForProtocol("org.example.other"), other);
  EXPECT_EQ(controller.accessoryForProtocol("org.example.none"), nullptr);

  controller.loadConnectedAccessories();  // the same accessories again: no duplicates
  listed = controller.connectedAccessories();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), simulator->accessory()), 1);

  AccessoryPtr golink = simulator->accessory();
  simulator->unplug();
  ASSERT_TRUE(pumpUntil([&] { return disconnected.load() == 1; }));
  listed = controller.connectedAccessories();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), golink), 0);
  AccessoryManager::sharedAccessoryManager().disconnectAccessory(other);
  ASSERT_TRUE(pumpUntil([&] { return disconnected.load() == 2; }));
  center.removeObserver(a);
  center.removeObserver(b);
}

TEST(GoLinkScan, SimulatedToolForTheCommandLine) {
  ::setenv("DRIVANTA_TOOLS_DIR", toolsFolder().c_str(), 0);  // where the default car's profile is
  Scan scan(golinksim::makeSimulatedGoLinkTool());
  ASSERT_TRUE(scan.tool);
  EXPECT_EQ(scan.tool->scanToolDeviceType(), kScanToolDeviceTypeGoLink);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  EXPECT_FALSE(scan.tool->supportedSensors().empty());
}
