// Service 01 data bytes of each modelled PID, scaled the way OBD-II defines them.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/simcar/CarProfile.h"
#include "tools/simcar/EngineModel.h"

namespace simcar {

// What the diagnostic PIDs report besides the engine.
struct DiagnosticState {
  bool milOn = false;
  int storedCodeCount = 0;
  double distanceWithMilKm = 0;
  double distanceSinceClearKm = 0;
  double minutesWithMil = 0;
  double minutesSinceClear = 0;
  int warmupsSinceClear = 0;
  std::uint8_t incompleteMonitors = 0;  // PID 01 byte D bits besides those a clear leaves
};

// Data bytes (after the 41 and the PID) for pid, or none when the model has no such value.
std::optional<ByteList> encodePid(std::uint8_t pid, const EngineState& engine, const DiagnosticState& diagnostics);
bool isModelledPid(std::uint8_t pid);

}  // namespace simcar
