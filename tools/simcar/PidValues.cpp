#include "tools/simcar/PidValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace simcar {
namespace {

std::uint8_t byteOf(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

ByteList one(double value) { return {byteOf(value)}; }

ByteList two(double value) {
  long word = std::clamp(std::lround(value), 0L, 65535L);
  return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)};
}

ByteList four(double value) {
  auto word = static_cast<std::uint32_t>(std::clamp(std::llround(value), 0LL, 4294967295LL));
  return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word)};
}

// The parts of a many-value reply, one after the other.
ByteList joined(std::initializer_list<ByteList> parts) {
  ByteList bytes;
  for (const ByteList& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

double percent(double pct) { return pct * 255 / 100; }
double temperature(double celsius) { return celsius + 40; }
double trim(double pct) { return pct * 128 / 100 + 128; }
double wideTemperature(double celsius) { return (celsius + 40) * 10; }  // 0.1 degree steps

// The values a turbo diesel reports beyond the common ones, from the same engine state.
constexpr double kDieselAirFuelRatio = 22;
constexpr double kDieselGramsPerLitre = 832;
constexpr double kOdometerBeforeStartKm = 84213.4;
constexpr double kRunHoursBeforeStart = 1000;
constexpr std::array<double, 7> kGearRatios = {0, 3.82, 2.05, 1.30, 0.95, 0.76, 0.63};

double fuelGramsPerSecond(const EngineState& e) { return e.running ? e.mafGramsPerSecond / kDieselAirFuelRatio : 0; }
double fuelLitresPerHour(const EngineState& e) { return fuelGramsPerSecond(e) * 3600 / kDieselGramsPerLitre; }
double loadShare(const EngineState& e) { return e.running ? e.loadPct / 100 : 0; }
double boostKpa(const EngineState& e) { return e.baroKpa + 110 * loadShare(e); }
double exhaustC(const EngineState& e) { return e.catalystC + 30 * loadShare(e); }
double particulateDropKpa(const EngineState& e) { return e.running ? 0.3 + e.mafGramsPerSecond / 40 : 0; }
double relativePedal(const EngineState& e) { return std::max(0.0, (e.pedalPct - 15) / 85 * 100); }

}  // namespace

std::optional<ByteList> encodePid(std::uint8_t pid, const EngineState& e, const DiagnosticState& d) {
  double relativeThrottle = std::max(0.0, (e.throttlePct - 14) / 86 * 100);
  switch (pid) {
    case 0x01: {
      auto codes = static_cast<std::uint8_t>(std::min(d.storedCodeCount, 0x7F));
      auto incomplete = static_cast<std::uint8_t>((d.minutesSinceClear < 20 ? 0x61 : 0x00) | d.incompleteMonitors);
      return ByteList{static_cast<std::uint8_t>((d.milOn ? 0x80 : 0x00) | codes), 0x07, 0x65, incomplete};
    }
    case 0x41: {
      // This drive cycle: catalyst and oxygen sensor need five minutes of running; the
      // evaporative test needs a cold soak, and never completes in the model.
      auto incomplete = static_cast<std::uint8_t>(e.runSeconds < 300 ? 0x25 : 0x04);
      return ByteList{0x00, 0x07, 0x65, incomplete};
    }
    case 0x03: return ByteList{static_cast<std::uint8_t>(e.running && e.coolantC > 40 ? 0x02 : 0x01), 0x00};
    case 0x04: return one(percent(e.loadPct));
    case 0x05: return one(temperature(e.coolantC));
    case 0x06: return one(trim(e.shortTrimPct));
    case 0x07: return one(trim(e.longTrimPct));
    case 0x0B: return one(e.mapKpa);
    case 0x0C: return two(e.rpm * 4);
    case 0x0D: return one(e.speedKmh);
    case 0x0E: return one((e.timingAdvanceDeg + 64) * 2);
    case 0x0F: return one(temperature(e.intakeC));
    case 0x10: return two(e.mafGramsPerSecond * 100);
    case 0x11: return one(percent(e.throttlePct));
    case 0x13: return ByteList{0x03};
    case 0x14: return ByteList{byteOf(e.o2Volts * 200), byteOf(trim(e.shortTrimPct))};
    case 0x15: return ByteList{byteOf(e.running ? 0.68 * 200 : 0.45 * 200), 0xFF};
    case 0x1F: return two(e.runSeconds);
    case 0x21: return two(d.distanceWithMilKm);
    case 0x2F: return one(percent(e.fuelLevelPct));
    case 0x30: return one(d.warmupsSinceClear);
    case 0x31: return two(d.distanceSinceClearKm);
    case 0x33: return one(e.baroKpa);
    case 0x3C: return two((e.catalystC + 40) * 10);
    case 0x42: return two(e.supplyVolts * 1000);
    case 0x43: return two(percent(e.loadPct * 0.9));
    case 0x44: return two(e.equivalenceRatio * 32768);
    case 0x45: return one(percent(relativeThrottle));
    case 0x46: return one(temperature(e.ambientC));
    case 0x47: return one(percent(e.throttlePct + 2));
    case 0x49: return one(percent(e.pedalPct));
    case 0x4A: return one(percent(e.pedalPct / 2));
    case 0x4C: return one(percent(relativeThrottle));
    case 0x4D: return two(d.minutesWithMil);
    case 0x4E: return two(d.minutesSinceClear);
    case 0x59: return two(e.running ? (30000 + 130000 * loadShare(e)) / 10 : 0);
    case 0x5A: return one(percent(relativePedal(e)));
    case 0x5C: return one(temperature(e.oilC));
    case 0x5D: return two((e.running ? -2 + 10 * loadShare(e) + 210 : 210) * 128);
    case 0x5E: return two(fuelLitresPerHour(e) * 20);
    case 0x61: return one(125 + 100 * loadShare(e));
    case 0x62: return one(125 + 95 * loadShare(e));
    case 0x67: return ByteList{0x03, byteOf(temperature(e.coolantC)), byteOf(temperature(e.coolantC - 2))};
    case 0x70: return joined({{0x03}, two(boostKpa(e) * 32), two(0), two((boostKpa(e) - 2) * 32), two(0), {0x00}});
    case 0x73: return joined({{0x01}, two((e.baroKpa + 25 * loadShare(e)) * 100), two(0)});
    case 0x74: return joined({{0x01}, two(e.running ? (25000 + 120000 * loadShare(e)) / 10 : 0), two(0)});
    case 0x75:
      return joined({{0x0F}, one(temperature(e.intakeC)), one(temperature(e.intakeC + 90 * loadShare(e))),
                     two(wideTemperature(exhaustC(e) + 40)), two(wideTemperature(exhaustC(e) - 40))});
    case 0x77: return joined({{0x01}, one(temperature(e.intakeC + 4)), {0x00, 0x00, 0x00}});
    case 0x78:
      return joined({{0x03}, two(wideTemperature(exhaustC(e))), two(wideTemperature(exhaustC(e) - 60)), two(0), two(0)});
    case 0x7A:
      return joined({{0x07}, two(particulateDropKpa(e) * 100), two((e.baroKpa + 1 + particulateDropKpa(e)) * 100),
                     two((e.baroKpa + 1) * 100)});
    case 0x7C:
      return joined({{0x03}, two(wideTemperature(exhaustC(e) - 70)), two(wideTemperature(exhaustC(e) - 100)), two(0), two(0)});
    case 0x7F:
      return joined({{0x03}, four(kRunHoursBeforeStart * 3600 + e.runSeconds), four(kRunHoursBeforeStart * 720 + e.runSeconds / 5),
                     four(0)});
    case 0x83: return joined({{0x01}, two(e.running ? 60 + 320 * loadShare(e) : 0), two(0)});
    case 0x85:
      return joined({{0x0F}, two(fuelLitresPerHour(e) * 0.04 / 0.005), two(fuelLitresPerHour(e) * 0.04 / 0.005),
                     one(percent(71)), four(0)});
    case 0x8E: return one(125 + (e.running ? 9 : 0));
    case 0x9D: return joined({two(fuelGramsPerSecond(e) * 50), two(fuelGramsPerSecond(e) * 50)});
    case 0x9E: return two((e.mafGramsPerSecond + fuelGramsPerSecond(e)) * 3.6 * 5);
    case 0xA2: {
      double strokesPerSecond = e.rpm / 60 * 2;  // four cylinders, four strokes
      return two(strokesPerSecond > 0 ? fuelGramsPerSecond(e) * 1000 / strokesPerSecond * 32 : 0);
    }
    case 0xA4: {
      auto gear = static_cast<std::size_t>(std::clamp(e.gear, 0, 6));
      return joined({{0x01, static_cast<std::uint8_t>(gear << 4)}, two(kGearRatios[gear] * 1000)});
    }
    case 0xA5: return ByteList{0x01, byteOf((e.running ? 4 + 16 * loadShare(e) : 0) * 2), 0x00, 0x00};
    case 0xA6: return four((kOdometerBeforeStartKm + e.distanceKm) * 10);
    default: return std::nullopt;
  }
}

bool isModelledPid(std::uint8_t pid) { return encodePid(pid, EngineState{}, DiagnosticState{}).has_value(); }

}  // namespace simcar
