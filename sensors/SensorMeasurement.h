// One measurement of a sensor in one unit system: the names, reading, texts and bounds that
// the window's rows, gauges and charts and drivanta-cli's JSON show. Measurement 2 is read
// only from a multi-value sensor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "sensors/SensorValue.h"

class Sensor;

class SensorMeasurement {
 public:
  SensorMeasurement(const Sensor& sensor, bool measurement2, bool metric);

  bool hasReply() const;
  std::string name() const;       // long name
  std::string shortName() const;  // title of the gauge screen
  // The number, the decoded text of a text-valued PID, or nothing.
  SensorValue reading() const;
  // The value as the row shows it; the decoded text for a text-valued PID.
  std::string valueText() const;
  OptionalText unitText() const;
  OptionalText minLabel() const;
  OptionalText maxLabel() const;
  // The current number; 0 when there is none.
  float value() const;
  // The bounds in the measurement's units; kSensorNoRange when it has no range.
  std::int32_t minBound() const;
  std::int32_t maxBound() const;
  // The bounds as floats; 2147483648.0 when the measurement has no range.
  float minValue() const;
  float maxValue() const;
  bool hasRange() const;
  // The entry of a history record for this measurement and unit system, 0 when missing.
  float valueInRecord(const SensorHistoryRecord& record) const;

 private:
  std::string_view historyKey() const;

  const Sensor& _sensor;
  bool _measurement2;
  bool _metric;
};

// The float that marks an absent bound.
float noRangeValue();
