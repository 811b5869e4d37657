#include "sensors/SensorJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "scantool/ScanToolServices.h"
#include "sensors/Sensor.h"
#include "sensors/SensorMeasurement.h"

namespace {

using nlohmann::ordered_json;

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

ordered_json toJson(const SensorMeasurement& measurement) {
  ordered_json object;
  object["name"] = measurement.name();
  object["short"] = measurement.shortName();
  object["value"] = valueJson(measurement.reading());
  object["text"] = measurement.valueText();
  object["unit"] = textJson(measurement.unitText());
  object["min"] = boundJson(measurement.minBound());
  object["max"] = boundJson(measurement.maxBound());
  object["minLabel"] = textJson(measurement.minLabel());
  object["maxLabel"] = textJson(measurement.maxLabel());
  return object;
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
  measurements.push_back(toJson(SensorMeasurement(*sensor, false, metric)));
  if (sensor->isMultiValue()) measurements.push_back(toJson(SensorMeasurement(*sensor, true, metric)));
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
