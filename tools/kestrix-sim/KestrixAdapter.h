// The Kestrix adapter's command interpreter: request bytes in, reply frames out,
// answered from the simulated car. The link itself is the server's business.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/simcar/SimulatedCar.h"

namespace kestrixsim {

using Bytes = std::vector<std::uint8_t>;

class KestrixAdapter {
 public:
  explicit KestrixAdapter(simcar::SimulatedCar& car) : _car(car) {}

  // Takes the bytes that arrived and returns the replies to every complete request;
  // an incomplete request waits for the rest.
  Bytes take(const std::uint8_t* bytes, std::size_t length);

 private:
  Bytes reply(std::uint8_t code, const std::uint8_t* arguments);
  Bytes obdReply(std::uint8_t service, std::uint8_t pid);
  double seconds() const;

  simcar::SimulatedCar& _car;
  Bytes _pending;
  std::chrono::steady_clock::time_point _started = std::chrono::steady_clock::now();
};

// The car profile's adapter protocol number (1 to C) as the Kestrix's protocol number.
std::uint8_t kestrixProtocolNumberOf(int protocolNumber);

}  // namespace kestrixsim
