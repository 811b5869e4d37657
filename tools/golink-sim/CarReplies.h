// What the simulated car answers to one OBD-II request, message by message, for
// adapter simulators that frame the messages themselves; and where a simulator
// finds a car profile by name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/simcar/SimulatedCar.h"

namespace simreplies {

// One control unit's reply message: the service byte with the reply bit, then for
// service 01 the PID and its data, for 03, 07 and 0A the code pairs, for 02 (frame 0), 06
// and 09 (on CAN) the PID, MID (TID on K-line and J1850) or info type and its data; on
// K-line and J1850 one message per 06 test.
struct CarMessage {
  std::uint32_t address = 0;
  simcar::ByteList message;
};

inline constexpr std::uint8_t kNoPid = 0xFF;

// The answers to service with pid (kNoPid for none) at the given model time; empty when
// no control unit answers. Service 04 clears the car's codes.
std::vector<CarMessage> answerRequest(simcar::SimulatedCar& car, std::uint8_t service, std::uint8_t pid, double seconds);

// A profile file, or a bare name looked up as <tools>/profiles/NAME.json (the tools
// folder: DRIVANTA_TOOLS_DIR, else the one above the running program's); empty: the default car.
simcar::CarProfile loadProfile(const std::string& fileOrName);  // throws simcar::ProfileError

}  // namespace simreplies
