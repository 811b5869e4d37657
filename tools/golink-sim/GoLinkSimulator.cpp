/*
 * Puts a simulated adapter into the accessory manager and answers the frames sent to it. Each
 * channel opened gets a thread running serve, which cuts the byte stream into request frames for
 * handleRequest; that records the frame, asks the override, falls back to answer and writes the
 * result. One mutex guards the car, the settings and the lists. It is not recursive, so it is
 * released before the override, answer, the accessory manager or a join is entered.
 */
#include "tools/golink-sim/GoLinkSimulator.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/accessory/AccessoryManager.h"
#include "scantool/EAController.h"
#include "scantool/ScanTool.h"
#include "scantool/golink/GoLinkFrames.h"
#include "tools/golink-sim/CarReplies.h"

namespace golinksim {
namespace {

constexpr std::uint8_t kNoBusType = 0xFF;
constexpr auto kSplitGap = std::chrono::milliseconds(20);

// The car profile's adapter protocol number (1 to C) as the GoLink's bus type.
std::uint8_t busTypeOf(int protocolNumber) {
  // Indexed by protocol number: 6 gives 0, 8 gives 2, and 9 and 10 both give 3. Entries without a
  // bus type, and numbers outside the table, give kNoBusType.
  static const std::uint8_t busTypes[13] = {kNoBusType, 5, 4, 8, 7, 6, 0, 1, 2, 3, 3, kNoBusType, kNoBusType};
  return protocolNumber >= 0 && protocolNumber <= 12 ? busTypes[protocolNumber] : kNoBusType;
}

// The length is a single byte, so body may hold at most 255 bytes. A body of 41 0D 32 follows the
// frame id, the address and a 3.
void appendFrame(Bytes& out, std::uint8_t fid, std::uint8_t address, const Bytes& body) {
  out.push_back(fid);
  out.push_back(address);
  out.push_back(static_cast<std::uint8_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// send may take only part of the bytes, so it goes on from where the last call ended.
void writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;  // the channel is gone
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The constructor is private, so objects always start out in a shared_ptr, which weak_from_this in
// plugIn relies on.
std::shared_ptr<GoLinkSimulator> GoLinkSimulator::make(simcar::CarProfile profile, std::uint64_t seed) {
  return std::shared_ptr<GoLinkSimulator>(new GoLinkSimulator(std::move(profile), seed));
}

GoLinkSimulator::GoLinkSimulator(simcar::CarProfile profile, std::uint64_t seed) : _car(std::move(profile), seed) {}

GoLinkSimulator::~GoLinkSimulator() {
  // Unplugging comes first, so the accessory is withdrawn before the channel threads are
  // collected.
  unplug();
  std::vector<std::jthread> channels;
  {
    std::lock_guard<std::mutex> hold(_lock);
    // Moved out under the lock but joined without it: a channel thread may be waiting for _lock in
    // handleRequest, and joining it while holding the lock would deadlock.
    channels.swap(_channels);
  }
  channels.clear();  // stops and joins each
}

void GoLinkSimulator::plugIn() {
  // The provider's callback holds a weak reference so that it does not keep the simulator alive.
  std::weak_ptr<GoLinkSimulator> self = weak_from_this();
  auto provider = std::make_shared<InProcessAccessoryProvider>(
      [self](std::shared_ptr<PeerChannel> peer, const std::string&) {
        auto simulator = self.lock();
        if (!simulator) return;  // gone: the peer closes and the channel ends at once
        std::lock_guard<std::mutex> hold(simulator->_lock);
        simulator->_channels.emplace_back(
            [raw = simulator.get(), peer](std::stop_token stop) { raw->serve(stop, peer); });
      });
  AccessoryPtr accessory =
      AccessoryManager::sharedAccessoryManager().connectAccessory(provider, kSimulatedGoLinkName, {kGoLinkProtocolString});
  std::lock_guard<std::mutex> hold(_lock);
  _accessory = accessory;
}

void GoLinkSimulator::unplug() {
  AccessoryPtr accessory;
  {
    std::lock_guard<std::mutex> hold(_lock);
    // Swapped out under the lock, so a second call, or the destructor after an explicit unplug,
    // finds null and does nothing.
    accessory.swap(_accessory);
  }
  if (accessory) AccessoryManager::sharedAccessoryManager().disconnectAccessory(accessory);
}

AccessoryPtr GoLinkSimulator::accessory() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _accessory;
}

void GoLinkSimulator::setReplyOverride(ReplyOverride replyOverride) {
  std::lock_guard<std::mutex> hold(_lock);
  _override = std::move(replyOverride);
}

void GoLinkSimulator::setSplitAnswers(std::size_t firstPieceBytes) {
  std::lock_guard<std::mutex> hold(_lock);
  _splitAt = firstPieceBytes;
}

std::vector<Bytes> GoLinkSimulator::requests() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _requests;
}

void GoLinkSimulator::serve(std::stop_token stop, std::shared_ptr<PeerChannel> peer) {
  // Holds bytes of a frame that is not yet complete from one read to the next.
  Bytes pending;
  std::uint8_t chunk[256];
  while (!stop.stop_requested()) {
    pollfd wait{peer->fd(), POLLIN, 0};
    // The short timeout bounds how long a stop request goes unnoticed on a quiet channel.
    if (::poll(&wait, 1, 20) <= 0) continue;
    ssize_t count = ::recv(peer->fd(), chunk, sizeof chunk, 0);
    if (count <= 0) return;  // the channel was closed or unplugged
    pending.insert(pending.end(), chunk, chunk + count);
    // Requests are whole frames; anything that is not a request's start is skipped.
    while (!pending.empty()) {
      if (pending[0] != kGoLinkFrameSystem) {
        pending.erase(pending.begin());
        continue;
      }
      // The size is tested first because pending[2], the body length, exists only once the header
      // is in. An incomplete frame stays in pending until more bytes come.
      if (pending.size() < kGoLinkHeaderLength || pending.size() < kGoLinkHeaderLength + pending[2]) break;
      std::size_t length = kGoLinkHeaderLength + pending[2];
      Bytes request(pending.begin(), pending.begin() + static_cast<long>(length));
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(length));
      handleRequest(peer->fd(), request);
    }
  }
}

void GoLinkSimulator::handleRequest(int fd, const Bytes& request) {
  std::optional<Bytes> reply;
  ReplyOverride replyOverride;
  std::size_t splitAt;
  {
    std::lock_guard<std::mutex> hold(_lock);
    _requests.push_back(request);
    // Copied so that the lock is free when the override runs; it may then call requests() or the
    // setters, and a change made there counts from the next request.
    replyOverride = _override;
    splitAt = _splitAt;
  }
  if (replyOverride) reply = replyOverride(request);
  // Only a missing value falls through to the car; an override that returns empty bytes keeps the
  // adapter silent.
  if (!reply) reply = answer(request);
  // With splitAt 4, a 9-byte reply leaves as 4 and 5 bytes. A reply of splitAt bytes or fewer goes
  // out in one write.
  if (splitAt > 0 && splitAt < reply->size()) {
    writeAll(fd, Bytes(reply->begin(), reply->begin() + static_cast<long>(splitAt)));
    std::this_thread::sleep_for(kSplitGap);
    writeAll(fd, Bytes(reply->begin() + static_cast<long>(splitAt), reply->end()));
  } else if (!reply->empty()) {
    writeAll(fd, *reply);  // all frames of one answer in one write
  }
}

Bytes GoLinkSimulator::answer(const Bytes& request) {
  Bytes out;
  // Needs at least the service byte after the header; anything shorter gets no answer.
  if (request.size() < kGoLinkHeaderLength + 1) return out;
  std::uint8_t address = request[1];
  if (address == kGoLinkSystemAddress && request[3] == kGoLinkSystemBusType) {
    appendFrame(out, kGoLinkFrameSystem, kGoLinkSystemAddress, {kGoLinkSystemBusType, busTypeOf(_car.protocolNumber())});
    return out;
  }
  if (address != kGoLinkFunctionalAddress) return out;
  std::uint8_t service = request[3];
  // A body with the service alone, as for 03, has length 1 and so carries no PID.
  std::uint8_t pid = request[2] >= 2 ? request[4] : simreplies::kNoPid;
  // Model time runs from the simulator's construction, not from plugging in, and is the same for
  // all channels.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
  std::vector<simreplies::CarMessage> answers;
  {
    std::lock_guard<std::mutex> hold(_lock);
    answers = simreplies::answerRequest(_car, service, pid, seconds);
  }
  // The frame has room for one address byte, so unit 0x7E8 appears as 0xE8.
  for (const auto& unit : answers) appendFrame(out, kGoLinkFrameData, static_cast<std::uint8_t>(unit.address & 0xFF), unit.message);
  // Silence from the car becomes an error frame that repeats the request's header, service and
  // PID, with 0 for no PID.
  if (answers.empty()) {
    appendFrame(out, kGoLinkFrameError, 0,
                {kGoLinkErrorNoResponse, request[0], request[1], request[2], service, pid == simreplies::kNoPid ? std::uint8_t{0} : pid});
  }
  return out;
}

std::shared_ptr<ScanTool> makeSimulatedGoLinkTool() {
  static std::mutex lock;
  static std::shared_ptr<GoLinkSimulator> simulator;  // lives for the whole process
  {
    // Keeps two first callers from each plugging in a simulator. If the profile fails to load, the
    // pointer stays null and the next call tries again.
    std::lock_guard<std::mutex> hold(lock);
    if (!simulator) {
      simulator = GoLinkSimulator::make(simreplies::loadProfile(""));
      simulator->plugIn();
    }
  }
  // Done on each call, so the controller knows the accessory before the tool is made.
  EAController::sharedController().loadConnectedAccessories();
  return ScanTool::scanToolForDeviceType(kScanToolDeviceTypeGoLink);
}

}  // namespace golinksim
