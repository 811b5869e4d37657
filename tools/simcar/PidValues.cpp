#include "tools/simcar/PidValues.h"

#include <algorithm>
#include <cmath>

namespace simcar {
namespace {

std::uint8_t byteOf(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

ByteList one(double value) { return {byteOf(value)}; }

ByteList two(double value) {
  long word = std::clamp(std::lround(value), 0L, 65535L);
  return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)};
}

double percent(double pct) { return pct * 255 / 100; }
double temperature(double celsius) { return celsius + 40; }
double trim(double pct) { return pct * 128 / 100 + 128; }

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
    case 0x5C: return one(temperature(e.oilC));
    default: return std::nullopt;
  }
}

bool isModelledPid(std::uint8_t pid) { return encodePid(pid, EngineState{}, DiagnosticState{}).has_value(); }

}  // namespace simcar
