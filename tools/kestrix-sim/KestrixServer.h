// The simulated Kestrix adapter's TCP server on a loopback address: one connection
// at a time, each with a fresh adapter in front of the same car.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>

#include "tools/simcar/SimulatedCar.h"

namespace kestrixsim {

class KestrixServer {
 public:
  // Listens on 127.0.0.1:port (0: any free port). Throws std::runtime_error when it cannot.
  KestrixServer(simcar::SimulatedCar& car, int port);
  ~KestrixServer();
  KestrixServer(const KestrixServer&) = delete;
  KestrixServer& operator=(const KestrixServer&) = delete;

  std::uint16_t port() const { return _port; }
  // Serves connections until stop is requested.
  void run(std::stop_token stop);
  std::size_t connectionsServed() const { return _served.load(); }

 private:
  void serve(int client, std::stop_token stop);

  simcar::SimulatedCar& _car;
  int _listener = -1;
  std::uint16_t _port = 0;
  std::atomic<std::size_t> _served{0};
};

}  // namespace kestrixsim
