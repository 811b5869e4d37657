#include "sensors/SensorFormulas.h"

namespace {

// The formula reads bytes 0 .. needed-1; a shorter reply has no value.
bool holds(const std::uint8_t* data, std::size_t length, std::size_t needed) {
  return data != nullptr && length >= needed;
}

// Two bytes as one unsigned number, high byte first (A·256 + B, or C·256 + D).
int word(const std::uint8_t* high) { return high[0] * 256 + high[1]; }

// Two bytes as one signed number (two's complement), high byte first.
int signedWord(const std::uint8_t* high) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(word(high))); }

// Four bytes as one unsigned number, high byte first.
double longWord(const std::uint8_t* high) {
  return static_cast<double>((static_cast<std::uint32_t>(word(high)) << 16) | static_cast<std::uint32_t>(word(high + 2)));
}

// How many leading bytes a formula needs: up to A, up to B, ... up to I.
constexpr std::size_t kThroughA = 1;
constexpr std::size_t kThroughB = 2;
constexpr std::size_t kThroughC = 3;
constexpr std::size_t kThroughD = 4;
constexpr std::size_t kThroughF = 6;

// Byte positions of the letters.
constexpr std::size_t kB = 1;
constexpr std::size_t kC = 2;
constexpr std::size_t kD = 3;
constexpr std::size_t kE = 4;
constexpr std::size_t kF = 5;

std::optional<float> percentageAt(const std::uint8_t* data, std::size_t length, std::size_t at) {
  if (!holds(data, length, at + 1)) return std::nullopt;
  return static_cast<float>(data[at]) * 100.0f / 255.0f;
}

std::optional<float> tempAt(const std::uint8_t* data, std::size_t length, std::size_t at) {
  if (!holds(data, length, at + 1)) return std::nullopt;
  return static_cast<float>(data[at]) - 40.0f;
}

// The word at byte at, times scale.
std::optional<float> scaledWordAt(const std::uint8_t* data, std::size_t length, std::size_t at, float scale) {
  if (!holds(data, length, at + 2)) return std::nullopt;
  return static_cast<float>(word(data + at)) * scale;
}

// A temperature of 0.1 degree steps from -40: exhaust, turbine, particulate filter.
std::optional<float> wideTempAt(const std::uint8_t* data, std::size_t length, std::size_t at) {
  if (!holds(data, length, at + 2)) return std::nullopt;
  return static_cast<float>(word(data + at)) / 10.0f - 40.0f;
}

std::optional<float> runTimeHoursAt(const std::uint8_t* data, std::size_t length, std::size_t at) {
  if (!holds(data, length, at + 4)) return std::nullopt;
  return static_cast<float>(longWord(data + at) / 3600.0);
}

}  // namespace

std::optional<float> calcInt(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0]);
}

std::optional<float> calcTime(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data));
}

std::optional<float> calcDistance(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data));
}

std::optional<float> calcTimingAdvance(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0]) * 0.5f - 64.0f;
}

std::optional<float> calcPercentage(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0]) * 100.0f / 255.0f;
}

std::optional<float> calcAbsoluteLoadValue(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) * 100.0f / 255.0f;
}

std::optional<float> calcTemp(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0]) - 40.0f;
}

std::optional<float> calcCatalystTemp(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) / 10.0f - 40.0f;
}

std::optional<float> calcFuelTrimPercentage(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(static_cast<double>(data[0] - 128) * 0.7812);
}

std::optional<float> calcFuelTrimPercentage2(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(static_cast<double>(data[1] - 128) * 0.7812);
}

std::optional<float> calcEngineRPM(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data) >> 2);  // whole revolutions: the quarter steps are dropped
}

std::optional<float> calcOxygenSensorVoltage(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(static_cast<double>(data[0]) * 0.005);
}

std::optional<float> calcControlModuleVoltage(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) / 1000.0f;
}

std::optional<float> calcMassAirFlow(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) / 100.0f;
}

std::optional<float> calcPressure(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) * 0.079f;
}

std::optional<float> calcPressureDiesel(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) * 10.0f;
}

std::optional<float> calcVaporPressure(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) * 0.25f - 8192.0f;
}

std::optional<float> calcEquivalenceRatio(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) * 0.0000305f;
}

std::optional<float> calcEquivalenceVoltage(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughD)) return std::nullopt;
  return static_cast<float>(word(data + 2)) * 0.000122f;
}

std::optional<float> calcEquivalenceCurrent(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughD)) return std::nullopt;
  return static_cast<float>(word(data + 2)) * 0.00390625f - 128.0f;
}

std::optional<float> calcEGRError(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0]) * 0.78125f - 100.0f;
}

std::optional<float> calcMaxManifoldPressureD(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughD)) return std::nullopt;
  return static_cast<float>(data[kD]) * 10.0f;
}

std::optional<float> calcMaxAirFlow(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0]) * 10.0f;
}

std::optional<float> calcAbsoluteVaporPressure(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) / 200.0f;
}

std::optional<float> calcSignedVaporPressure(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(signedWord(data));
}

std::optional<float> calcSecondaryTrimA(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0] - 128) * 100.0f / 128.0f;
}

std::optional<float> calcSecondaryTrimB(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(data[kB] - 128) * 100.0f / 128.0f;
}

std::optional<float> calcInjectionTiming(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) / 128.0f - 210.0f;
}

std::optional<float> calcFuelRate(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(word(data)) / 20.0f;
}

std::optional<float> calcTorquePercentageA(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughA)) return std::nullopt;
  return static_cast<float>(data[0]) - 125.0f;
}

std::optional<float> calcTorquePercentageB(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(data[kB]) - 125.0f;
}

std::optional<float> calcReferenceTorque(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, 0, 1.0f);
}

std::optional<float> calcAirFlowSensorBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 1.0f / 32.0f);
}

std::optional<float> calcAirFlowSensorDE(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kD, 1.0f / 32.0f);
}

std::optional<float> calcTempB(const std::uint8_t* data, std::size_t length) { return tempAt(data, length, kB); }
std::optional<float> calcTempC(const std::uint8_t* data, std::size_t length) { return tempAt(data, length, kC); }

std::optional<float> calcPercentageB(const std::uint8_t* data, std::size_t length) { return percentageAt(data, length, kB); }
std::optional<float> calcPercentageC(const std::uint8_t* data, std::size_t length) { return percentageAt(data, length, kC); }
std::optional<float> calcPercentageD(const std::uint8_t* data, std::size_t length) { return percentageAt(data, length, kD); }
std::optional<float> calcPercentageF(const std::uint8_t* data, std::size_t length) { return percentageAt(data, length, kF); }

std::optional<float> calcIntB(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(data[kB]);
}

std::optional<float> calcIntC(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughC)) return std::nullopt;
  return static_cast<float>(data[kC]);
}

std::optional<float> calcRailPressureBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 10.0f);
}

std::optional<float> calcRailPressureDE(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kD, 10.0f);
}

std::optional<float> calcBoostPressureBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 0.03125f);
}

std::optional<float> calcBoostPressureDE(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kD, 0.03125f);
}

std::optional<float> calcBoostPressureFG(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kF, 0.03125f);
}

std::optional<float> calcHundredthsPressureBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 0.01f);
}

std::optional<float> calcHundredthsPressureDE(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kD, 0.01f);
}

std::optional<float> calcSignedHundredthsPressureBC(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughC)) return std::nullopt;
  return static_cast<float>(signedWord(data + kB)) * 0.01f;
}

std::optional<float> calcTurboRPMBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 10.0f);
}

std::optional<float> calcTurboRPMDE(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kD, 10.0f);
}

std::optional<float> calcWideTempBC(const std::uint8_t* data, std::size_t length) { return wideTempAt(data, length, kB); }
std::optional<float> calcWideTempDE(const std::uint8_t* data, std::size_t length) { return wideTempAt(data, length, kD); }

std::optional<float> calcRunTimeHoursBCDE(const std::uint8_t* data, std::size_t length) {
  return runTimeHoursAt(data, length, kB);
}

std::optional<float> calcRunTimeHoursFGHI(const std::uint8_t* data, std::size_t length) {
  return runTimeHoursAt(data, length, kF);
}

std::optional<float> calcConcentrationBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 1.0f);
}

std::optional<float> calcConcentrationDE(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kD, 1.0f);
}

std::optional<float> calcReagentRateBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 0.005f);
}

std::optional<float> calcParticulateBC(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kB, 0.0125f);
}

std::optional<float> calcParticulateDE(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kD, 0.0125f);
}

std::optional<float> calcBatteryVoltageCD(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kC, 0.015625f);
}

std::optional<float> calcBatteryCurrentEF(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughF)) return std::nullopt;
  return static_cast<float>(signedWord(data + kE)) * 0.1f;
}

std::optional<float> calcMassFuelRateAB(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, 0, 0.02f);
}

std::optional<float> calcMassFuelRateCD(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, kC, 0.02f);
}

std::optional<float> calcExhaustFlowRate(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, 0, 0.2f);
}

std::optional<float> calcCylinderFuelRate(const std::uint8_t* data, std::size_t length) {
  return scaledWordAt(data, length, 0, 1.0f / 32.0f);
}

std::optional<float> calcGearB(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(data[kB] >> 4);
}

std::optional<float> calcGearRatioCD(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughD)) return std::nullopt;
  return static_cast<float>(word(data + kC)) / 1000.0f;
}

std::optional<float> calcDosingPercentageB(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughB)) return std::nullopt;
  return static_cast<float>(data[kB]) * 0.5f;
}

std::optional<float> calcOdometer(const std::uint8_t* data, std::size_t length) {
  if (!holds(data, length, kThroughD)) return std::nullopt;
  return static_cast<float>(longWord(data) / 10.0);
}

float convertTemp(float metric) { return metric * 9.0f / 5.0f + 32.0f; }

float convertPressure(float metric) { return static_cast<float>(static_cast<double>(metric) / 3.386); }

float convertPressure2(float metric) { return metric / 3386.0f; }

float convertSpeed(float metric) { return metric * 62.0f / 100.0f; }

float convertAir(float metric) { return metric * 132.0f / 1000.0f; }

float convertDistance(float metric) { return static_cast<float>(static_cast<double>(metric) * 0.6213); }

float convertVolume(float metric) { return static_cast<float>(static_cast<double>(metric) / 3.785411784); }

float convertTorque(float metric) { return static_cast<float>(static_cast<double>(metric) * 0.737562149); }

float convertMass(float metric) { return static_cast<float>(static_cast<double>(metric) * 2.20462262); }
