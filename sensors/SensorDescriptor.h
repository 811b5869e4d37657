// The service 01 parameter table: one read-only row per PID from 0x00 to 0xC4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Data bytes and their count -> the metric value, or none when the bytes it reads are not all there.
using SensorFormula = std::optional<float> (*)(const std::uint8_t* data, std::size_t length);
// Metric value -> imperial value.
using SensorConverter = float (*)(float metric);

// A bound with this value means "no range".
inline constexpr std::int32_t kSensorNoRange = 2147483647;

// One measurement of a PID. Texts are UTF-8; nullptr is an absent text.
struct sensor_descriptor_t {
  const char* description = nullptr;
  const char* shortDescription = nullptr;
  const char* metricUnit = nullptr;
  std::int32_t minMetricValue = 0;
  std::int32_t maxMetricValue = 0;
  const char* imperialUnit = nullptr;
  std::int32_t minImperialValue = 0;
  std::int32_t maxImperialValue = 0;
  SensorFormula calcFunction = nullptr;
  SensorConverter convertFunction = nullptr;
};

// One row: measurement 2 is filled only for the PIDs that carry two values.
struct multi_sensor_t {
  std::uint32_t pid = 0;
  sensor_descriptor_t measurement1;
  sensor_descriptor_t measurement2;
};

inline constexpr std::size_t kSensorDescriptorCount = 0xC5;
// The dashboard shows the rows up to here unless "Show All Parameters" is on.
inline constexpr std::uint32_t kSensorHighestDefaultPID = 0x4E;

// Row n holds PID n.
extern const std::array<multi_sensor_t, kSensorDescriptorCount> g_sensorDescriptorTable;

// The row of a PID, or nullptr above 0xC4.
const multi_sensor_t* sensorDescriptorForPID(std::uint32_t pid);
