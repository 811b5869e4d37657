// The polled TCP transport on in-memory streams: what it sends, when it calls the driver.
#include <gtest/gtest.h>

#include <cerrno>

#include "scantool/WifiScanTool.h"
#include "tests/scantool/FakeStreams.h"
#include "tests/scantool/RecordingDelegate.h"
#include "tests/scantool/TextCommand.h"
#include "tests/support/TestSupport.h"

namespace {

// A driver that only counts the times the transport hands it bytes.
class ProbeTool : public WifiScanTool {
 public:
  ProbeTool() : WifiScanTool(99) {
    ScanToolPacing pacing;
    pacing.writePause = std::chrono::milliseconds(0);
    setPacing(pacing);
  }
  std::string scanToolName() const override { return "Probe"; }
  void initScanTool() override {}
  StreamPair makeStreams() override { return {input, output}; }
  void readAvailableBytes() override {
    ++reads;
    std::uint8_t sink[64];
    while (input->read(sink, sizeof sink) > 0) {
    }
  }

  std::shared_ptr<FakeInputStream> input = std::make_shared<FakeInputStream>();
  std::shared_ptr<FakeOutputStream> output = std::make_shared<FakeOutputStream>();
  int reads = 0;
};

std::shared_ptr<ScanToolCommand> command(const std::string& text) { return std::make_shared<TextCommand>(text); }

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(WifiTransport, SendingBeforeOpenDoesNothing) {
  auto tool = ScanTool::make<ProbeTool>();
  tool->sendCommandInitCommand(command("01 0C\r"), false);
  EXPECT_EQ(tool->scanToolState(), STATE_INITIALIZING);
  EXPECT_TRUE(tool->output->written.empty());
}

TEST(WifiTransport, NoBytesWaitingNeverCallsTheDriver) {
  auto tool = ScanTool::make<ProbeTool>();
  tool->open();
  for (int i = 0; i < 3; ++i) tool->getResponse();
  EXPECT_EQ(tool->reads, 0);
  tool->input->waiting = {'>', '\r'};
  tool->getResponse();
  EXPECT_EQ(tool->reads, 1);
}

TEST(WifiTransport, TheStateAfterASendDependsOnInitialisation) {
  auto tool = ScanTool::make<ProbeTool>();
  tool->open();
  tool->sendCommandInitCommand(command("AT WS\r"), true);
  EXPECT_EQ(tool->scanToolState(), STATE_INITIALIZING);
  tool->sendCommandInitCommand(command("01 0C\r"), false);
  EXPECT_EQ(tool->scanToolState(), STATE_AWAITING_RESPONSE);
  EXPECT_EQ(text(tool->output->written), "AT WS\r01 0C\r");
}

TEST(WifiTransport, ClosingTwiceIsHarmless) {
  auto tool = ScanTool::make<ProbeTool>();
  tool->open();
  tool->sendCommandInitCommand(command("01 0C\r"), false);
  tool->close();
  tool->close();
  EXPECT_EQ(tool->scanToolState(), STATE_INITIALIZING);
  EXPECT_EQ(tool->input->status(), kStreamStatusClosed);
  EXPECT_EQ(tool->output->status(), kStreamStatusClosed);
}

TEST(WifiTransport, ShortWritesKeepTheRestForWhenTheStreamHasSpace) {
  auto tool = ScanTool::make<ProbeTool>();
  tool->open();
  tool->output->bytesPerWrite = 1;
  tool->sendCommandInitCommand(command("01 0C\r"), false);
  EXPECT_EQ(text(tool->output->written), "01 0C\r") << "one byte per write, every byte sent";

  tool->output->written.clear();
  tool->output->bytesPerWrite = 0;  // full: nothing goes now
  tool->sendCommandInitCommand(command("01 0D\r"), false);
  EXPECT_TRUE(tool->output->written.empty());
  tool->getResponse();
  EXPECT_TRUE(tool->output->written.empty());
  tool->output->bytesPerWrite = 2;  // room again: the rest goes out at the next polls
  tool->getResponse();
  EXPECT_EQ(text(tool->output->written), "01 0D\r");
}

TEST(WifiTransport, AResetConnectionIsADisconnectAndOtherFailuresAreErrors) {
  struct Case {
    int code;
    const char* event;
  };
  const Case cases[] = {{ECONNRESET, "didDisconnect"}, {EPIPE, "didDisconnect"}, {ETIMEDOUT, "error"}};
  for (const auto& c : cases) {
    auto tool = ScanTool::make<ProbeTool>();
    auto delegate = std::make_shared<RecordingDelegate>();
    tool->setDelegate(delegate);
    tool->open();
    tool->input->status_ = kStreamStatusError;
    tool->input->failure = PlatformError{c.code, "NSPOSIXErrorDomain", "failed"};
    tool->getResponse();
    tool->getResponse();
    ASSERT_TRUE(pumpUntil([&] { return !delegate->events.empty(); })) << c.code;
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(delegate->events, std::vector<std::string>{c.event}) << c.code << ": reported once, as " << c.event;
  }
}
