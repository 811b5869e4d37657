#include "sensors/SensorFormulas.h"

namespace {

// The formula reads bytes 0 .. needed-1; a shorter reply has no value.
bool holds(const std::uint8_t* data, std::size_t length, std::size_t needed) {
  return data != nullptr && length >= needed;
}

// Two bytes as one unsigned number, high byte first (A·256 + B, or C·256 + D).
int word(const std::uint8_t* high) { return high[0] * 256 + high[1]; }

// How many leading bytes a formula needs: up to A, up to B, up to D.
constexpr std::size_t kThroughA = 1;
constexpr std::size_t kThroughB = 2;
constexpr std::size_t kThroughD = 4;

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

float convertTemp(float metric) { return metric * 9.0f / 5.0f + 32.0f; }

float convertPressure(float metric) { return static_cast<float>(static_cast<double>(metric) / 3.386); }

float convertPressure2(float metric) { return metric / 3386.0f; }

float convertSpeed(float metric) { return metric * 62.0f / 100.0f; }

float convertAir(float metric) { return metric * 132.0f / 1000.0f; }

float convertDistance(float metric) { return static_cast<float>(static_cast<double>(metric) * 0.6213); }
