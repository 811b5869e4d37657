// A bare TCP client for talking to elm327-sim byte by byte in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class SimulatorClient {
 public:
  explicit SimulatorClient(std::uint16_t port);  // connects to 127.0.0.1:port or fails the test
  ~SimulatorClient();
  SimulatorClient(const SimulatorClient&) = delete;
  SimulatorClient& operator=(const SimulatorClient&) = delete;

  void send(const std::string& bytes);
  // Sends command + CR and returns every byte up to and including the prompt.
  std::string exchange(const std::string& command);
  // Returns the bytes up to and including the next ">" (kept bytes first; what follows the
  // prompt stays for the next call), or what came before the peer closed or time ran out.
  std::string readReply(std::size_t limit = 64 * 1024);
  // Reads until at least count bytes arrived (or the peer closes, or time runs out).
  std::string readAtLeast(std::size_t count);
  bool peerClosed() const { return _closed; }
  int reads() const { return _reads; }  // recv calls that returned data, for split replies

 private:
  template <typename Done>
  void readWhile(Done done, std::size_t limit);
  std::string take(std::size_t count);

  int _fd = -1;
  std::string _received;  // read from the socket, not yet returned
  bool _closed = false;
  int _reads = 0;
  std::chrono::milliseconds _timeout{10000};
};
