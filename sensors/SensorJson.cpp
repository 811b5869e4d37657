#include "sensors/SensorJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "scantool/ScanToolServices.h"
#include "sensors/Sensor.h"

namespace {

using nlohmann::ordered_json;

// What one measurement shows, gathered from the sensor.
struct MeasurementView {
  OptionalText name;
  OptionalText shortName;
  SensorValue value;
  OptionalText text;
  OptionalText unit;
  std::int32_t min;
  std::int32_t max;
  OptionalText minLabel;
  OptionalText maxLabel;
};

// Whole values print without a fraction (83, not 83.0); others with the shortest digits
// that give back the same 32-bit float (181.4, not 181.39999389648438).
ordered_json numberJson(float value) {
  if (!std::isfinite(value)) return nullptr;
  if (std::trunc(value) == value && std::fabs(value) < 1e15f) return static_cast<std::int64_t>(value);
  char digits[32];
  auto written = std::to_chars(digits, digits + sizeof digits, value);
  double shortest = 0;
  std::from_chars(digits, written.ptr, shortest);
  return shortest;
}

ordered_json valueJson(const SensorValue& value) {
  if (const float* number = std::get_if<float>(&value)) return numberJson(*number);
  if (const std::string* text = std::get_if<std::string>(&value)) return *text;
  return nullptr;
}

ordered_json textJson(const OptionalText& text) { return text ? ordered_json(*text) : ordered_json(nullptr); }

ordered_json boundJson(std::int32_t bound) {
  return bound == kSensorNoRange ? ordered_json(nullptr) : ordered_json(bound);
}

ordered_json toJson(const MeasurementView& view) {
  ordered_json object;
  object["name"] = textJson(view.name);
  object["short"] = textJson(view.shortName);
  object["value"] = valueJson(view.value);
  object["text"] = textJson(view.text);
  object["unit"] = textJson(view.unit);
  object["min"] = boundJson(view.min);
  object["max"] = boundJson(view.max);
  object["minLabel"] = textJson(view.minLabel);
  object["maxLabel"] = textJson(view.maxLabel);
  return object;
}

MeasurementView measurement1View(const Sensor& sensor, bool metric) {
  return {sensor.descriptionStringForMeasurement1(),  sensor.shortDescriptionStringForMeasurement1(),
          sensor.valueForMeasurement1(metric),       sensor.valueStringForMeasurement1(metric),
          sensor.unitStringForMeasurement1(metric),  sensor.minValueForMeasurement1(metric),
          sensor.maxValueForMeasurement1(metric),    sensor.minValueStringForMeasurement1(metric),
          sensor.maxValueStringForMeasurement1(metric)};
}

MeasurementView measurement2View(const Sensor& sensor, bool metric) {
  std::optional<float> number = sensor.valueForMeasurement2(metric);
  return {sensor.descriptionStringForMeasurement2(),
          sensor.shortDescriptionStringForMeasurement2(),
          number ? SensorValue(*number) : SensorValue(),
          sensor.valueStringForMeasurement2(metric),
          sensor.unitStringForMeasurement2(metric),
          sensor.minValueForMeasurement2(metric),
          sensor.maxValueForMeasurement2(metric),
          sensor.minValueStringForMeasurement2(metric),
          sensor.maxValueStringForMeasurement2(metric)};
}

// The sensor of a service 01 reply, holding that reply; none for other replies and PIDs.
std::unique_ptr<Sensor> sensorHolding(const ScanToolResponse& reply) {
  if (reply.mode() != kScanToolModeRequestCurrentPowertrainDiagnosticData) return nullptr;
  std::unique_ptr<Sensor> sensor = Sensor::sensorForPID(reply.pid());
  if (sensor) sensor->setCurrentResponse(std::make_shared<ScanToolResponse>(reply));
  return sensor;
}

}  // namespace

ordered_json measurementsJson(const ScanToolResponse& reply, bool metric) {
  ordered_json measurements = ordered_json::array();
  std::unique_ptr<Sensor> sensor = sensorHolding(reply);
  if (!sensor) return measurements;
  measurements.push_back(toJson(measurement1View(*sensor, metric)));
  if (sensor->isMultiValue()) measurements.push_back(toJson(measurement2View(*sensor, metric)));
  return measurements;
}

ordered_json measurementsJsonForPid(std::uint32_t pid, bool metric) {
  ScanToolResponse empty;
  empty.setMode(0x41);
  empty.setPid(pid);
  return measurementsJson(empty, metric);
}

void addMonitorStatusJson(ordered_json& object, const ScanToolResponse& reply) {
  if (reply.pid() != 0x01) return;
  std::unique_ptr<Sensor> sensor = sensorHolding(reply);
  if (!sensor) return;
  object["mil"] = sensor->isMILActive();
  object["troubleCodes"] = sensor->troubleCodeCount();
}

ordered_json replyExplanationJson(const ScanToolResponse& reply, bool metric) {
  ordered_json object;
  object["service"] = reply.mode();
  switch (reply.mode()) {
    case kScanToolModeRequestCurrentPowertrainDiagnosticData: {
      char pid[16];
      std::snprintf(pid, sizeof pid, "%02X", reply.pid());
      object["pid"] = pid;
      object["measurements"] = measurementsJson(reply, metric);
      addMonitorStatusJson(object, reply);
      break;
    }
    case kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes:
    case kScanToolModeRequestPendingDiagnosticTroubleCodes: {
      std::optional<TroubleCodeList> codes = Sensor::troubleCodesForResponse(reply);
      object["codes"] = codes ? ordered_json(*codes) : ordered_json(nullptr);
      break;
    }
    default:
      break;
  }
  return object;
}
