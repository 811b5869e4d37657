// The accessory transport's channel handling, driven on the test thread's event loop.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "platform/accessory/AccessoryManager.h"
#include "platform/accessory/InProcessAccessoryProvider.h"
#include "scantool/EAController.h"
#include "scantool/EAScanTool.h"
#include "tests/support/TestSupport.h"

namespace {

class BulkCommand : public ScanToolCommand {
 public:
  explicit BulkCommand(std::size_t size) : _bytes(size, 0x5A) {}
  Bytes data() override { return _bytes; }

 private:
  Bytes _bytes;
};

constexpr char kBenchProtocol[] = "com.drivanta.test.bench";

// The transport alone: a driver that sends nothing by itself and ignores replies.
class BenchTool : public EAScanTool {
 public:
  std::string scanToolName() const override { return "Bench"; }
  void handleReadData() override {}

 protected:
  BenchTool() : EAScanTool(99, kBenchProtocol) {}
  friend class ScanTool;
};

// Everything the peer end holds right now.
std::size_t drain(int fd) {
  std::size_t total = 0;
  std::uint8_t chunk[65536];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) total += static_cast<std::size_t>(n);
  return total;
}

}  // namespace

TEST(AccessoryTransport, BytesThatDoNotFitWaitForSpace) {
  std::shared_ptr<PeerChannel> peer;
  auto provider = std::make_shared<InProcessAccessoryProvider>(
      [&](std::shared_ptr<PeerChannel> channel, const std::string&) { peer = std::move(channel); });
  AccessoryManager& manager = AccessoryManager::sharedAccessoryManager();
  auto accessory = manager.connectAccessory(provider, "Bench adapter", {kBenchProtocol});
  EAController::sharedController().loadConnectedAccessories();

  auto tool = ScanTool::make<BenchTool>();
  tool->open();
  ASSERT_TRUE(peer);
  EXPECT_EQ(tool->accessory(), accessory);
  StreamEventLoop& loop = StreamEventLoop::current();
  EXPECT_TRUE(loop.hasAttachedStreams());
  tool->sendCommandInitCommand(std::make_shared<BulkCommand>(4), true);

  const std::size_t size = 1 << 20;  // far more than a local socket holds
  tool->sendCommandInitCommand(std::make_shared<BulkCommand>(size), false);
  std::size_t waiting = tool->cachedWriteLength();
  ASSERT_GT(waiting, 0u);
  ASSERT_LT(waiting, size);

  std::size_t received = 0;
  for (int turn = 0; turn < 1000 && tool->cachedWriteLength() > 0; ++turn) {
    received += drain(peer->fd());
    loop.runOnce(std::chrono::milliseconds(20));  // space available: the rest goes out
  }
  received += drain(peer->fd());
  EXPECT_EQ(tool->cachedWriteLength(), 0u);
  EXPECT_EQ(received, 4 + size);

  tool->close();
  EXPECT_FALSE(loop.hasAttachedStreams());
  EXPECT_EQ(tool->scanToolState(), STATE_INITIALIZING);
  tool->close();  // twice is harmless
  manager.disconnectAccessory(accessory);
  pumpFor(std::chrono::milliseconds(20));
}
