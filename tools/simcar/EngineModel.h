// A running engine whose values move over time like a car on a short drive, repeated:
// idle with a rev, pulling away through the gears, cruising, braking to a stop.
// Every value is a pure function of the seed and the time, so runs repeat exactly.
#pragma once

#include <cstdint>

#include "tools/simcar/CarProfile.h"

namespace simcar {

struct EngineState {
  bool running = false;
  double rpm = 0;
  double speedKmh = 0;
  double throttlePct = 0;        // absolute throttle position
  double pedalPct = 0;
  double loadPct = 0;            // calculated load
  double mapKpa = 0;
  double baroKpa = 101;
  double mafGramsPerSecond = 0;
  double coolantC = 0;
  double intakeC = 0;
  double ambientC = 0;
  double oilC = 0;
  double catalystC = 0;
  double timingAdvanceDeg = 0;
  double shortTrimPct = 0;
  double longTrimPct = 0;
  double o2Volts = 0;
  double equivalenceRatio = 1;
  double supplyVolts = 12.6;
  double fuelLevelPct = 0;
  double runSeconds = 0;
  int gear = 0;                  // 0 while standing
  double distanceKm = 0;         // driven since the model started
};

class EngineModel {
 public:
  EngineModel(const EngineProfile& profile, std::uint64_t seed);
  EngineState stateAt(double seconds) const;

 private:
  double noise(int channel, double seconds, double period) const;  // smooth, -1..1
  double drivingSpeed(double phase) const;

  EngineProfile _profile;
  std::uint64_t _seed;
  double _phaseOffset;
};

}  // namespace simcar
