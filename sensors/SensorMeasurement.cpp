#include "sensors/SensorMeasurement.h"

#include <variant>

#include "sensors/Sensor.h"

SensorMeasurement::SensorMeasurement(const Sensor& sensor, bool measurement2, bool metric)
    : _sensor(sensor), _measurement2(measurement2 && sensor.isMultiValue()), _metric(metric) {}

float noRangeValue() { return static_cast<float>(kSensorNoRange); }

bool SensorMeasurement::hasReply() const { return _sensor.currentResponse() != nullptr; }

std::string SensorMeasurement::name() const {
  if (_measurement2) return _sensor.descriptionStringForMeasurement2().value_or("");
  return _sensor.descriptionStringForMeasurement1();
}

std::string SensorMeasurement::shortName() const {
  if (_measurement2) return _sensor.shortDescriptionStringForMeasurement2().value_or("");
  return _sensor.shortDescriptionStringForMeasurement1();
}

SensorValue SensorMeasurement::reading() const {
  if (!_measurement2) return _sensor.valueForMeasurement1(_metric);
  std::optional<float> number = _sensor.valueForMeasurement2(_metric);
  return number ? SensorValue(*number) : SensorValue();
}

std::string SensorMeasurement::valueText() const {
  if (_measurement2) return _sensor.valueStringForMeasurement2(_metric).value_or("");
  return _sensor.valueStringForMeasurement1(_metric);
}

OptionalText SensorMeasurement::unitText() const {
  return _measurement2 ? _sensor.unitStringForMeasurement2(_metric) : _sensor.unitStringForMeasurement1(_metric);
}

OptionalText SensorMeasurement::minLabel() const {
  return _measurement2 ? _sensor.minValueStringForMeasurement2(_metric)
                       : _sensor.minValueStringForMeasurement1(_metric);
}

OptionalText SensorMeasurement::maxLabel() const {
  return _measurement2 ? _sensor.maxValueStringForMeasurement2(_metric)
                       : _sensor.maxValueStringForMeasurement1(_metric);
}

float SensorMeasurement::value() const {
  SensorValue current = reading();
  const float* number = std::get_if<float>(&current);
  return number != nullptr ? *number : 0.0f;
}

std::int32_t SensorMeasurement::minBound() const {
  return _measurement2 ? _sensor.minValueForMeasurement2(_metric) : _sensor.minValueForMeasurement1(_metric);
}

std::int32_t SensorMeasurement::maxBound() const {
  return _measurement2 ? _sensor.maxValueForMeasurement2(_metric) : _sensor.maxValueForMeasurement1(_metric);
}

float SensorMeasurement::minValue() const { return static_cast<float>(minBound()); }

float SensorMeasurement::maxValue() const { return static_cast<float>(maxBound()); }

bool SensorMeasurement::hasRange() const { return minValue() != noRangeValue() && maxValue() != noRangeValue(); }

std::string_view SensorMeasurement::historyKey() const {
  std::size_t index = (_measurement2 ? 2u : 0u) + (_metric ? 0u : 1u);
  return kSensorHistoryKeys[index];
}

float SensorMeasurement::valueInRecord(const SensorHistoryRecord& record) const {
  return record.floatValueForKey(historyKey());
}
