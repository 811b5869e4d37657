// Runs one of the built adapter simulators as a child process on a free loopback port
// for one test. Every simulator takes "--port 0" and announces "listening on 127.0.0.1:PORT".
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class SimulatorProcess {
 public:
  // Starts `PROGRAM --port 0 ARGUMENTS...`, reads the port it announces and waits until it
  // accepts connections. Throws std::runtime_error when the program fails to come up.
  SimulatorProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
  // Stops the program (SIGTERM, then SIGKILL) and reaps it.
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  std::string host() const { return "127.0.0.1"; }
  std::uint16_t port() const { return _port; }
  pid_t pid() const { return _pid; }

  static std::filesystem::path profile(const std::string& name);   // toolsFolder()/profiles/NAME.json

 private:
  void stop();

  pid_t _pid = -1;
  std::uint16_t _port = 0;
};

class Elm327Simulator : public SimulatorProcess {
 public:
  explicit Elm327Simulator(const std::vector<std::string>& arguments = {}) : SimulatorProcess(binary(), arguments) {}
  static std::filesystem::path binary();  // toolsFolder()/elm327-sim/elm327-sim
};

// custom-parameters.json for the "can11-maker-parameters" profile: its two data identifiers
// (one behind the engine's own header) and one that no unit of it has.
inline constexpr const char* kMakerProfileParameters = R"([
  {"name": "Transmission Fluid Temperature", "shortName": "TFT", "header": "7E0", "service": "22", "pid": "1940",
   "formula": "A-40", "unit": "°C", "min": -40, "max": 215},
  {"name": "Oil Life", "shortName": "OIL", "service": "22", "pid": "F40D", "formula": "(A*256+B)/10", "unit": "%",
   "min": 0, "max": 100},
  {"name": "Gearbox Code", "shortName": "GBX", "header": "7E1", "service": "22", "pid": "0101", "formula": "A",
   "unit": "", "min": 0, "max": 255}
])";
