#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/Errors.h"
#include "scantool/ScanTool.h"
#include "tests/scantool/RecordingDelegate.h"
#include "tests/scantool/TextCommand.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// A driver without a wire: it records what the loop sends and answers every
// request at once. Initialisation completes after a given number of polls.
class ScriptedTool : public ScanTool {
 public:
  explicit ScriptedTool(int deviceType) : ScanTool(deviceType) {
    ScanToolPacing fast;
    fast.initPollInterval = 1ms;
    fast.cycle = 1ms;
    fast.writePause = 0ms;
    setPacing(fast);
  }
  std::string scanToolName() const override { return "Scripted"; }
  void open() override {
    if (throwOnOpen) throw std::runtime_error("adapter on fire");
  }
  void close() override {
    ++closes;
    setState(STATE_INITIALIZING);
  }
  void initScanTool() override { initPolls = 0; }
  void getResponse() override {
    if (scanToolState() == STATE_INITIALIZING) {
      if (++initPolls >= pollsToInitialize && pollsToInitialize >= 0) {
        setState(STATE_IDLE);
        dispatchDelegate(ScanToolEvent::DidInitialize);
      }
      return;
    }
    if (scanToolState() == STATE_AWAITING_RESPONSE) {
      waitingForVoltageCommand = false;
      setState(STATE_IDLE);
      dispatchDelegate(ScanToolEvent::DidReceiveResponse, std::optional<ScanToolResponseList>{});
    }
  }
  void sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand) override {
    {
      std::lock_guard<std::mutex> hold(lock);
      sent.push_back(command->description());
    }
    setState(initCommand ? STATE_INITIALIZING : STATE_AWAITING_RESPONSE);
  }
  ScanToolCommandPtr commandForGetBatteryVoltage() override { return std::make_shared<TextCommand>("voltage"); }
  ScanToolCommandPtr commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid, const OptionalBytes&) override {
    char text[16];
    std::snprintf(text, sizeof text, pid == 255 ? "%02X" : "%02X %02X", service, pid);
    return std::make_shared<TextCommand>(text);
  }

  std::vector<std::string> sentSoFar() {
    std::lock_guard<std::mutex> hold(lock);
    return sent;
  }

  std::mutex lock;
  std::vector<std::string> sent;
  std::atomic<int> closes{0};
  std::atomic<bool> throwOnOpen{false};
  int pollsToInitialize = 1;  // negative: never
  int initPolls = 0;
};

struct Scan {
  explicit Scan(int deviceType) : tool(ScanTool::make<ScriptedTool>(deviceType)) { tool->setDelegate(delegate); }
  ~Scan() {
    if (tool->scanning()) tool->cancelScan();
    pumpUntil([&] { return delegate->has("didCancel"); }, 5s);
  }
  bool waitFor(const std::string& event) {
    return pumpUntil([&] { return delegate->has(event); });
  }
  std::shared_ptr<ScriptedTool> tool;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

std::vector<std::string> firstN(const std::vector<std::string>& all, std::size_t n) {
  return std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(std::min(n, all.size())));
}

}  // namespace

TEST(ScanToolLoop, TargetRotationReadsVoltageBetweenPassesOnlyOnELM327) {
  const std::pair<int, std::vector<std::string>> cases[] = {
      {kScanToolDeviceTypeELM327, {"01 0C", "01 0D", "voltage", "01 0C", "01 0D", "voltage", "01 0C"}},
      {99, {"01 0C", "01 0D", "01 0C", "01 0D", "01 0C", "01 0D", "01 0C"}},
  };
  for (const auto& [type, expected] : cases) {
    Scan scan(type);
    scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
    scan.tool->startScan();
    ASSERT_TRUE(pumpUntil([&] { return scan.tool->sentSoFar().size() >= expected.size(); }));
    auto sent = scan.tool->sentSoFar();
    EXPECT_EQ(firstN(sent, expected.size()), expected) << "device type " << type;
    EXPECT_TRUE(scan.delegate->allOnMainThread);
  }
}

TEST(ScanToolLoop, TroubleCodeRequestGoesBeforeTheNextSensorPoll) {
  Scan scan(99);
  scan.tool->getTroubleCodes();  // queued before the start: lost
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  scan.tool->startScan();
  ASSERT_TRUE(pumpUntil([&] { return scan.tool->sentSoFar().size() >= 3; }));
  scan.tool->getTroubleCodes();
  scan.tool->getPendingTroubleCodes();
  std::size_t before = scan.tool->sentSoFar().size();
  ASSERT_TRUE(pumpUntil([&] { return scan.tool->sentSoFar().size() >= before + 4; }));
  auto sent = scan.tool->sentSoFar();
  for (std::size_t i = 0; i < before; ++i) EXPECT_EQ(sent[i], "01 0C") << "a request from before the start was sent";
  // Whatever poll was already in flight, the two one-off requests come next, in order.
  auto first03 = std::find(sent.begin(), sent.end(), "03");
  ASSERT_NE(first03, sent.end());
  EXPECT_LE(first03 - sent.begin(), static_cast<long>(before) + 1);
  EXPECT_EQ(*(first03 + 1), "07");
  EXPECT_EQ(*(first03 + 2), "01 0C");
}

TEST(ScanToolLoop, TargetsAboveTheTableOrEmptySendNothingInTheirCycle) {
  Scan scan(99);
  scan.tool->setSensorScanTargets(std::vector<int>{0xC5, 0x0C, -1, 255});
  scan.tool->startScan();
  ASSERT_TRUE(pumpUntil([&] { return scan.tool->sentSoFar().size() >= 3; }));
  for (const auto& command : scan.tool->sentSoFar()) EXPECT_EQ(command, "01 0C");
}

TEST(ScanToolLoop, NothingIsSentWithoutTargets) {
  Scan scan(kScanToolDeviceTypeELM327);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  pumpFor(50ms);
  EXPECT_TRUE(scan.tool->sentSoFar().empty());
}

TEST(ScanToolLoop, InitialisationTimeOutAfterTwentyPollsThenCancel) {
  Scan scan(99);
  scan.tool->pollsToInitialize = -1;
  LogCapture log;
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
  EXPECT_EQ(scan.delegate->events, (std::vector<std::string>{"didStart", "didFailToInitialize", "didCancel"}));
  EXPECT_EQ(log.count("[ERROR]"), 1u);
  EXPECT_TRUE(log.contains("): Error initializing ScanTool, timeout"));
  EXPECT_EQ(scan.tool->initPolls, 20);
  EXPECT_EQ(scan.tool->closes, 1);
  EXPECT_TRUE(scan.tool->scanning()) << "a loop that ended by itself still counts until cancelScan";
}

TEST(ScanToolLoop, CancelDuringPollingEndsWithCancelAndCanStartAgain) {
  Scan scan(99);
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  scan.tool->startScan();
  ASSERT_TRUE(pumpUntil([&] { return scan.tool->sentSoFar().size() >= 2; }));
  EXPECT_TRUE(scan.tool->scanning());
  LogCapture log;
  scan.tool->cancelScan();
  EXPECT_FALSE(scan.tool->scanning());
  ASSERT_TRUE(scan.waitFor("didCancel"));
  EXPECT_TRUE(log.contains("): ATTEMPTING SCAN CANCELLATION"));
  EXPECT_TRUE(log.contains("): _scanOperation.isCancelled = 1"));
  EXPECT_TRUE(log.contains("): *** SCAN IS CANCELLING ***"));
  EXPECT_TRUE(scan.tool->supportedSensors().empty());

  scan.delegate->events.clear();
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  EXPECT_TRUE(scan.delegate->allOnMainThread);
}

TEST(ScanToolLoop, AnExceptionEndsTheScanWithCloseAndCancel) {
  Scan scan(99);
  scan.tool->throwOnOpen = true;
  LogCapture log;
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didCancel"));
  EXPECT_EQ(log.count("[EXCEPTION]"), 1u);
  EXPECT_TRUE(log.contains("adapter on fire"));
  EXPECT_EQ(scan.tool->closes, 1);
  EXPECT_EQ(scan.delegate->events, std::vector<std::string>{"didCancel"});
}

TEST(ScanToolLoop, ADelegateThatGoesAwayIsNotCalled) {
  auto tool = ScanTool::make<ScriptedTool>(99);
  std::weak_ptr<RecordingDelegate> watch;
  {
    auto delegate = std::make_shared<RecordingDelegate>();
    watch = delegate;
    tool->setDelegate(delegate);
    tool->startScan();
    // Let events queue up on the main thread without running them, then drop the delegate.
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_TRUE(watch.expired());
  tool->cancelScan();
  pumpFor(50ms);  // the queued calls run against a delegate that is gone: no crash
  tool.reset();   // the tool may go with events still queued
  pumpFor(10ms);
}

TEST(ScanToolBitmaps, SupportedPidBitmapGroups) {
  auto tool = ScanTool::make<ScriptedTool>(99);
  EXPECT_TRUE(tool->buildSupportedSensorListForPidGroup(Bytes{0xBE, 0x1F, 0xA8, 0x13}, 0x00));
  EXPECT_EQ(tool->supportedSensors(),
            (std::vector<int>{0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x13, 0x15, 0x1C, 0x1F}));
  EXPECT_TRUE(tool->isService01PIDSupported(0x0C));
  EXPECT_FALSE(tool->isService01PIDSupported(0x20)) << "0x20 only announces the next group";

  EXPECT_FALSE(tool->buildSupportedSensorListForPidGroup(Bytes{0xFF, 0xFF, 0xFF}, 0x20)) << "not 4 bytes";
  EXPECT_EQ(tool->supportedSensors().size(), 16u);

  EXPECT_TRUE(tool->buildSupportedSensorListForPidGroup(Bytes{0xFF, 0xFF, 0xFF, 0xFF}, 0x40));
  for (int pid : tool->supportedSensors()) EXPECT_NE(pid % 0x20, 0);
  EXPECT_TRUE(tool->isService01PIDSupported(0x4E));
  EXPECT_TRUE(tool->isService01PIDSupported(0x5F));

  tool->setSensorScanTargets(std::vector<int>{0x0C});
  EXPECT_FALSE(tool->buildSupportedSensorListForPidGroup(Bytes{0x80, 0x00, 0x00, 0x00}, 0x00));
  EXPECT_EQ(tool->supportedSensors(), std::vector<int>{0x01}) << "group 0x00 starts the list anew";
  EXPECT_EQ(tool->sensorScanTargets(), std::nullopt) << "and drops the targets";

  // A second control unit's answer to the same request: the union, each PID once, ascending.
  EXPECT_FALSE(tool->buildSupportedSensorListForPidGroup(Bytes{0x00, 0x10, 0x00, 0x00}, 0x00));   // 0x0C
  EXPECT_FALSE(tool->buildSupportedSensorListForPidGroup(Bytes{0x80, 0x18, 0x00, 0x00}, 0x00, false));  // 01 0C 0D
  EXPECT_EQ(tool->supportedSensors(), (std::vector<int>{0x01, 0x0C, 0x0D}));
}

TEST(ScanToolFactory, DeviceTypesAndProtocolNames) {
  EXPECT_EQ(ScanTool::scanToolForDeviceType(2), nullptr);
  auto elm = ScanTool::scanToolForDeviceType(1);
  ASSERT_NE(elm, nullptr);
  EXPECT_EQ(elm->scanToolDeviceType(), 1);
  EXPECT_EQ(elm->scanToolState(), STATE_INITIALIZING);
  EXPECT_FALSE(elm->useLocation());
  EXPECT_EQ(elm->sensorScanTargets(), std::nullopt);
  EXPECT_TRUE(elm->isWifiScanTool());
  EXPECT_FALSE(elm->isEAScanTool());
  EXPECT_EQ(ScanTool::stringForProtocol(0), "Unknown Protocol");
  EXPECT_EQ(ScanTool::stringForProtocol(3), "Unknown Protocol");
  EXPECT_EQ(ScanTool::stringForProtocol(128), "CAN 11-Bit 500Kbps");
  EXPECT_EQ(ScanTool::stringForProtocol(1), "ISO 9141-2 Keywords 0808");
}

TEST(ScanToolBase, AbstractOperationsNameThemselves) {
  auto tool = ScanTool::make<ScriptedTool>(99);
  try {
    tool->commandForPing();
    FAIL() << "expected an error";
  } catch (const NotImplementedError& error) {
    EXPECT_NE(std::string(error.what()).find("commandForPing"), std::string::npos);
  }
  ScanToolCommand plain;
  EXPECT_THROW(plain.data(), NotImplementedError);
}

namespace {

ScanToolResponsePtr scanToolTestRecord(std::uint32_t service, std::uint32_t pid, std::uint8_t value) {
  auto record = std::make_shared<ScanToolResponse>();
  record->setMode(service | 0x40);
  record->setPid(pid);
  record->setData(Bytes{value});
  return record;
}

// A screen that draws the latest values: what it is shown, and what it records.
class LatestOnlyDelegate : public RecordingDelegate {
 public:
  bool showsLatestRepliesOnly() const override { return true; }
  void scanToolDidReceiveEveryResponse(ScanTool&, const ScanToolResponseList& list) override {
    recorded.insert(recorded.end(), list.begin(), list.end());
  }
  ScanToolResponseList recorded;
};

}  // namespace

// Replies that pile up between two turns of the main thread: a screen showing the latest
// values gets the latest of each PID (a multi-PID reply as one reply per PID), and records
// every one; other events and other services come through whole, in order.
TEST(ScanToolDelivery, AScreenGetsTheLatestReplyPerPidWhileEveryReplyIsRecorded) {
  for (bool latestOnly : {true, false}) {
    auto tool = ScanTool::make<ScriptedTool>(99);
    std::shared_ptr<RecordingDelegate> delegate =
        latestOnly ? std::make_shared<LatestOnlyDelegate>() : std::make_shared<RecordingDelegate>();
    tool->setDelegate(delegate);
    ScanToolResponseList sent;
    for (std::uint8_t value = 1; value <= 100; ++value) {
      ScanToolResponseList twoPids{scanToolTestRecord(0x01, 0x0C, value), scanToolTestRecord(0x01, 0x0D, value)};
      sent.insert(sent.end(), twoPids.begin(), twoPids.end());
      tool->dispatchDelegate(ScanToolEvent::DidReceiveResponse, std::optional<ScanToolResponseList>(twoPids));
      if (value == 50) {
        ScanToolResponseList codes{scanToolTestRecord(0x03, 0x00, value)};
        sent.push_back(codes.front());
        tool->dispatchDelegate(ScanToolEvent::DidReceiveResponse, std::optional<ScanToolResponseList>(codes));
        tool->dispatchDelegate(ScanToolEvent::DidReceiveVoltage, std::string("12.5V"));
      }
    }
    pumpFor(50ms);
    if (!latestOnly) {
      EXPECT_EQ(delegate->responses, sent) << "every reply, as sent";
      EXPECT_EQ(delegate->count("response"), 101u);
      continue;
    }
    EXPECT_EQ(static_cast<LatestOnlyDelegate&>(*delegate).recorded, sent) << "every reply recorded, in order";
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response", "voltage", "response", "response"}));
    ASSERT_EQ(delegate->responses.size(), 3u);
    EXPECT_EQ(delegate->responses[0]->mode(), 0x03u);
    EXPECT_EQ(delegate->responses[1]->pid(), 0x0Cu);
    EXPECT_EQ(delegate->responses[2]->pid(), 0x0Du);
    EXPECT_EQ(delegate->responses[1]->data(), Bytes{100});
    EXPECT_EQ(delegate->responses[2]->data(), Bytes{100});
  }
}
