// Runs the built elm327-sim as a child process on a free loopback port for one test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Elm327Simulator {
 public:
  // Starts `elm327-sim --port 0 ARGUMENTS...`, reads the port it announces and waits until it
  // accepts connections. Throws std::runtime_error when the program fails to come up.
  explicit Elm327Simulator(const std::vector<std::string>& arguments = {});
  // Stops the program (SIGTERM, then SIGKILL) and reaps it.
  ~Elm327Simulator();
  Elm327Simulator(const Elm327Simulator&) = delete;
  Elm327Simulator& operator=(const Elm327Simulator&) = delete;

  std::string host() const { return "127.0.0.1"; }
  std::uint16_t port() const { return _port; }
  pid_t pid() const { return _pid; }

  static std::filesystem::path binary();                           // toolsFolder()/elm327-sim/elm327-sim
  static std::filesystem::path profile(const std::string& name);   // toolsFolder()/profiles/NAME.json

 private:
  void stop();

  pid_t _pid = -1;
  std::uint16_t _port = 0;
};
