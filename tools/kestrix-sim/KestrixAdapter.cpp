/*
 * Answers the adapter's byte protocol from a simulated car. take collects incoming bytes, cuts
 * them into requests and joins the replies in request order; reply picks the answer by code, and
 * obdReply passes OBD-II requests to the car through the shared answerRequest. Each answer is one
 * frame of code, status, payload length and payload. Nothing here locks, so calls on one adapter
 * must not overlap.
 */
#include "tools/kestrix-sim/KestrixAdapter.h"

#include <string>

#include "scantool/kestrix/KestrixWifiFrames.h"
#include "tools/golink-sim/CarReplies.h"

namespace kestrixsim {
namespace {

constexpr char kSerialNumber[] = "KX-SIM-000001";
constexpr char kVersion[] = "Kestrix Wi-Fi sim 1.0";
constexpr std::uint8_t kChipID[] = {0x4B, 0x58, 0x32, 0x31};
constexpr std::uint8_t kNonCANPriority = 0x48, kNonCANTarget = 0x6B;

// The length is one byte, so a payload may hold at most 255 bytes.
Bytes frame(std::uint8_t code, std::uint8_t status, const Bytes& payload) {
  Bytes out{code, status, static_cast<std::uint8_t>(payload.size())};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The terminating zero is left out; the frame's length byte tells where the text ends.
Bytes textOf(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// The bus message as the adapter forwards it: the sender's header, the service
// reply, and on the older buses a checksum.
Bytes busMessage(int protocolNumber, std::uint32_t address, const simcar::ByteList& message) {
  Bytes out;
  switch (simcar::busFamilyOf(protocolNumber)) {
    case simcar::BusFamily::Can11:
      // Address 0x7E8 goes out as 07 E8, so a reply 41 0D 32 becomes 07 E8 41 0D 32.
      out = {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF)};
      break;
    case simcar::BusFamily::Can29:
      out = {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
             static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF)};
      break;
    default: out = {kNonCANPriority, kNonCANTarget, static_cast<std::uint8_t>(address & 0xFF)}; break;
  }
  out.insert(out.end(), message.begin(), message.end());
  // The sum covers the header too, so it must come after both parts are in place. It wraps at 256:
  // 48 6B 10 41 0D 32 adds up to 0x143 and appends 43.
  if (!simcar::isCanProtocol(protocolNumber)) {
    std::uint8_t sum = 0;
    for (std::uint8_t byte : out) sum = static_cast<std::uint8_t>(sum + byte);
    out.push_back(sum);
  }
  return out;
}

}  // namespace

// Maps the car's protocol number to the adapter's, with 0 for those that have none or lie outside
// the table. Protocol 6 gives 8, which stands for bus code 1 << 7, or 0x80.
std::uint8_t kestrixProtocolNumberOf(int protocolNumber) {
  // ELM order 1 PWM, 2 VPW, 3 ISO 9141, 4 KWP slow, 5 KWP fast, 6 CAN 11/500, 7 CAN 29/500,
  // 8 CAN 11/250, 9 and 10 CAN 29/250; the Kestrix number n is bus protocol code 1 << (n - 1).
  static const std::uint8_t numbers[13] = {0, 5, 6, 1, 4, 3, 8, 10, 7, 9, 9, 0, 0};
  return protocolNumber >= 0 && protocolNumber <= 12 ? numbers[protocolNumber] : 0;
}

double KestrixAdapter::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
}

// Takes bytes in pieces of any size and returns the replies to the requests completed so far,
// which may be none. A request split over two calls is answered by the second.
Bytes KestrixAdapter::take(const std::uint8_t* bytes, std::size_t length) {
  _pending.insert(_pending.end(), bytes, bytes + length);
  Bytes out;
  while (!_pending.empty()) {
    std::size_t needed = _pending[0] == kKestrixOBDRequest ? 3 : 1;  // an OBD-II request: code, service, PID
    if (_pending.size() < needed) break;
    // For one-byte requests the argument pointer may lie at the end of the buffer; reply reads
    // through it only for an OBD-II request, whose two arguments are known to be there.
    Bytes answer = reply(_pending[0], _pending.data() + 1);
    out.insert(out.end(), answer.begin(), answer.end());
    _pending.erase(_pending.begin(), _pending.begin() + static_cast<long>(needed));
  }
  return out;
}

Bytes KestrixAdapter::reply(std::uint8_t code, const std::uint8_t* arguments) {
  std::uint8_t protocol = kestrixProtocolNumberOf(_car.protocolNumber());
  switch (code) {
    case kKestrixPing:
    case kKestrixSetAutoSearchMode:
    case kKestrixSetSerialNumber: return frame(code, kKestrixAck, {});
    case kKestrixOBDRequest: return obdReply(arguments[0], arguments[1]);
    case kKestrixReadSerialNumber: return frame(code, kKestrixAck, textOf(kSerialNumber));
    case kKestrixReadVersionNumber: return frame(code, kKestrixAck, textOf(kVersion));
    case kKestrixReadProtocol:
    // A search ends at once with the car's own bus, so it gives the same answer as reading the
    // protocol.
    case kKestrixStartProtocolSearch: return frame(code, kKestrixAck, {protocol});
    case kKestrixReadChipID: return frame(code, kKestrixAck, Bytes(std::begin(kChipID), std::end(kChipID)));
    case kKestrixTestForMultipleECUs:
      return frame(code, kKestrixAck, {static_cast<std::uint8_t>(_car.profile().ecus.size())});
    case kKestrixGetBatteryVoltage: {
      // Hundredths of a volt, high byte first; adding 0.5 rounds, since the cast cuts off. 14.2 V
      // becomes 1420, sent as 05 8C.
      auto centivolts = static_cast<unsigned>(_car.engineAt(seconds()).supplyVolts * 100 + 0.5);
      return frame(code, kKestrixAck, {static_cast<std::uint8_t>(centivolts >> 8), static_cast<std::uint8_t>(centivolts & 0xFF)});
    }
    // An unknown code is refused and uses up one byte, so the next byte is taken as a new request.
    default: return frame(code, kKestrixNak, {});
  }
}

// The adapter forwards the first control unit's answer only.
Bytes KestrixAdapter::obdReply(std::uint8_t service, std::uint8_t pid) {
  // The PID byte is present for every service, but answerRequest uses it only for service 01.
  auto answers = simreplies::answerRequest(_car, service, pid, seconds());
  // A silent car and a service that is not simulated look the same to the client: a refusal with
  // no payload.
  if (answers.empty()) return frame(kKestrixOBDRequest, kKestrixNak, {});
  return frame(kKestrixOBDRequest, kKestrixAck, busMessage(_car.protocolNumber(), answers.front().address, answers.front().message));
}

}  // namespace kestrixsim
