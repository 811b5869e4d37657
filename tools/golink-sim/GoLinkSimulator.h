// The GoLink adapter as an in-process accessory: plugged in, it appears in the
// accessory manager's list, and every channel opened to it is served on a thread of
// its own, answering request frames from the simulated car.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bytes.h"
#include "platform/accessory/Accessory.h"
#include "platform/accessory/InProcessAccessoryProvider.h"
#include "tools/simcar/SimulatedCar.h"

class ScanTool;

namespace golinksim {

inline constexpr char kSimulatedGoLinkName[] = "GoLink iPhone OBD Viewer (simulated)";

class GoLinkSimulator : public std::enable_shared_from_this<GoLinkSimulator> {
 public:
  static std::shared_ptr<GoLinkSimulator> make(simcar::CarProfile profile, std::uint64_t seed = 1);
  ~GoLinkSimulator();  // unplugs and waits for its channel threads

  void plugIn();
  void unplug();
  AccessoryPtr accessory() const;

  // Sees each request frame first: bytes to send instead of the car's answer (empty:
  // say nothing), or none to let the car answer.
  using ReplyOverride = std::function<std::optional<Bytes>(const Bytes& request)>;
  void setReplyOverride(ReplyOverride replyOverride);
  // Each answer leaves in two writes 20 ms apart, the first holding this many bytes (0:
  // in one write), as a channel that delivers a frame across reads would.
  void setSplitAnswers(std::size_t firstPieceBytes);
  // Every request frame received so far, in order.
  std::vector<Bytes> requests() const;

  // The adapter's frames in answer to one request frame.
  Bytes answer(const Bytes& request);

 private:
  GoLinkSimulator(simcar::CarProfile profile, std::uint64_t seed);
  void serve(std::stop_token stop, std::shared_ptr<PeerChannel> peer);
  void handleRequest(int fd, const Bytes& request);

  simcar::SimulatedCar _car;
  std::chrono::steady_clock::time_point _started = std::chrono::steady_clock::now();
  mutable std::mutex _lock;  // guards everything below and the car
  AccessoryPtr _accessory;
  ReplyOverride _override;
  std::size_t _splitAt = 0;
  std::vector<Bytes> _requests;
  std::vector<std::jthread> _channels;
};

// Plugs a simulated GoLink in (once per process, with the default car) and returns a
// GoLink tool that will find it; the accessory controller learns of it at once.
std::shared_ptr<ScanTool> makeSimulatedGoLinkTool();

}  // namespace golinksim
