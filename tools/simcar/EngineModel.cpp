#include "tools/simcar/EngineModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace simcar {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAirGramsPerLitre = 1.184;
constexpr double kVolumetricEfficiency = 0.85;
constexpr double kThrottleClosedPct = 14.0;
// Engine revolutions per minute per km/h in each gear (index 0 unused).
constexpr std::array<double, 7> kRpmPerKmh = {0, 110, 62, 42, 32, 26, 22};

std::uint64_t mix(std::uint64_t value) {  // splitmix64 finaliser
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

double unitFromHash(std::uint64_t hash) { return static_cast<double>(hash >> 11) / 9007199254740992.0; }  // [0,1)

double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

// Bell-shaped bump of height 1 centred in [from, to], zero outside.
double bump(double x, double from, double to) {
  if (x <= from || x >= to) return 0;
  return std::sin(kPi * (x - from) / (to - from));
}

// Phases of one drive cycle, as fractions of the cycle.
constexpr double kPullAway = 0.15, kCruise = 0.35, kBrake = 0.70, kStopped = 0.88;
constexpr double kMeanSpeedShare = 0.5 * (kCruise - kPullAway) + (kBrake - kCruise) + 0.5 * (kStopped - kBrake);

}  // namespace

EngineModel::EngineModel(const EngineProfile& profile, std::uint64_t seed)
    : _profile(profile), _seed(seed), _phaseOffset(unitFromHash(mix(seed ^ 0x5EEDull)) * 0.1) {}

double EngineModel::noise(int channel, double seconds, double period) const {
  double position = seconds / period;
  double cell = std::floor(position);
  auto at = [&](double index) {
    std::uint64_t key = mix(_seed) ^ mix(static_cast<std::uint64_t>(channel) * std::uint64_t{0x100000001B3}) ^
                        mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
    return unitFromHash(mix(key)) * 2 - 1;
  };
  double blend = smoothstep(position - cell);
  return at(cell) * (1 - blend) + at(cell + 1) * blend;
}

double EngineModel::drivingSpeed(double phase) const {
  double cruise = _profile.cruiseKmh;
  if (phase < kPullAway || phase >= kStopped) return 0;
  if (phase < kCruise) return cruise * smoothstep((phase - kPullAway) / (kCruise - kPullAway));
  if (phase < kBrake) return cruise + 4 * std::sin(4 * kPi * (phase - kCruise) / (kBrake - kCruise));
  return cruise * (1 - smoothstep((phase - kBrake) / (kStopped - kBrake)));
}

EngineState EngineModel::stateAt(double seconds) const {
  EngineState s;
  seconds = std::max(seconds, 0.0);
  double engineSeconds = std::max(0.0, seconds - _profile.startAfterSeconds);
  double ambient = _profile.ambientC;
  double warmup = std::max(_profile.warmupSeconds, 1.0);
  s.running = seconds >= _profile.startAfterSeconds;
  s.ambientC = ambient;
  s.baroKpa = 101 + 0.4 * noise(1, seconds, 300);
  s.coolantC = ambient + (90 - ambient) * (1 - std::exp(-3 * engineSeconds / warmup));
  s.oilC = ambient + (95 - ambient) * (1 - std::exp(-2 * engineSeconds / warmup));
  s.fuelLevelPct = std::max(0.0, _profile.fuelLevelPct - engineSeconds * 0.0008);
  s.longTrimPct = 2.3;
  s.runSeconds = engineSeconds;
  s.distanceKm = engineSeconds * _profile.cruiseKmh * kMeanSpeedShare / 3600;
  s.intakeC = ambient + 6 * (1 - std::exp(-engineSeconds / 600)) + noise(2, seconds, 20);
  s.throttlePct = kThrottleClosedPct;
  s.pedalPct = kThrottleClosedPct + 1;
  s.mapKpa = s.baroKpa;
  s.o2Volts = 0.45;
  s.catalystC = ambient + (400 - ambient) * (1 - std::exp(-4 * engineSeconds / warmup));
  if (!s.running) {
    s.supplyVolts = 12.6 + 0.03 * noise(3, seconds, 5);
    s.timingAdvanceDeg = 0;
    return s;
  }

  double cycle = std::max(_profile.cycleSeconds, 10.0);
  double phase = std::fmod(engineSeconds / cycle + _phaseOffset, 1.0);
  double idle = _profile.idleRpm + (s.coolantC < 60 ? 250 * (60 - s.coolantC) / 60 : 0);  // cold idle is higher
  s.speedKmh = drivingSpeed(phase);
  if (s.speedKmh > 3) s.speedKmh += 1.5 * noise(4, seconds, 3);
  bool pullingAway = phase >= kPullAway && phase < kCruise;
  bool braking = phase >= kBrake && phase < kStopped;
  double rev = bump(phase, 0.05, 0.09);  // a blip of the throttle while standing

  if (s.speedKmh < 6) {
    s.rpm = idle + rev * 1800 + 15 * noise(5, seconds, 0.7);
  } else {
    double shiftAt = pullingAway ? 2700 : 2000;
    std::size_t gear = 1;
    while (gear + 1 < kRpmPerKmh.size() && s.speedKmh * kRpmPerKmh[gear] > shiftAt) ++gear;
    s.rpm = std::max(idle, s.speedKmh * kRpmPerKmh[gear]) + 25 * noise(5, seconds, 0.7);
    s.gear = static_cast<int>(gear);
  }

  double load;
  if (pullingAway) {
    s.throttlePct = 38 + 10 * noise(6, seconds, 2);
    load = 68 + 8 * noise(7, seconds, 2);
  } else if (braking) {
    s.throttlePct = kThrottleClosedPct - 1;
    load = 9;
  } else if (s.speedKmh > 6) {
    s.throttlePct = 22 + 3 * noise(6, seconds, 2);
    load = 38 + 5 * noise(7, seconds, 2);
  } else {
    s.throttlePct = kThrottleClosedPct + rev * 24;
    load = 23 + rev * 20 + 2 * noise(7, seconds, 1);
  }
  s.loadPct = std::clamp(load, 0.0, 100.0);
  s.pedalPct = std::clamp((s.throttlePct - kThrottleClosedPct) * 1.3 + kThrottleClosedPct + 1, 0.0, 100.0);
  s.mapKpa = s.baroKpa * (0.22 + 0.72 * s.loadPct / 100);
  s.mafGramsPerSecond = s.rpm / 120 * _profile.displacementLitres * kAirGramsPerLitre * kVolumetricEfficiency *
                        (s.mapKpa / s.baroKpa);
  s.timingAdvanceDeg = std::clamp(8 + 24 * (1 - s.loadPct / 100) + s.rpm / 800 + noise(8, seconds, 1), -5.0, 40.0);
  s.catalystC = ambient + (380 + 260 * s.loadPct / 100 - ambient) * (1 - std::exp(-4 * engineSeconds / warmup));

  bool closedLoop = s.coolantC > 40;
  if (closedLoop) {
    s.o2Volts = 0.45 + 0.38 * std::sin(2 * kPi * seconds * 1.3);
    s.shortTrimPct = 3 * noise(9, seconds, 1.5);
    s.equivalenceRatio = 1.0 + 0.01 * noise(10, seconds, 2);
  } else {
    s.equivalenceRatio = 0.9;
  }
  s.supplyVolts = std::clamp(14.0 + 0.12 * noise(3, seconds, 4) - (s.loadPct > 60 ? 0.2 : 0), 13.5, 14.2);
  return s;
}

}  // namespace simcar
