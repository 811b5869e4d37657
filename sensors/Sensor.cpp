#include "sensors/Sensor.h"

#include <cstdio>

#include "scantool/ScanToolServices.h"
#include "sensors/CustomParameters.h"

namespace {

bool isInRange(std::uint32_t pid, std::uint32_t first, std::uint32_t last) { return pid >= first && pid <= last; }

// Above 0x4E, the values whose steps are finer than a whole unit show three decimals, both measurements.
bool showsDecimalsAbove0x4E(std::uint32_t pid) {
  switch (pid) {
    case 0x53:  // kPa in 1/200
    case 0x5D:  // degrees in 1/128
    case 0x5E:  // L/h in 1/20
    case 0x73:  // kPa in 1/100
    case 0x7A:
    case 0x7B:
    case 0x7F:  // hours from seconds
    case 0x85:  // L/h in 1/200
    case 0x86:  // mg/m3 in 1/80
    case 0x9A:  // V in 1/64
    case 0x9D:  // g/s in 1/50
    case 0xA2:  // mg/stroke in 1/32
    case 0xA4:  // gear ratio in 1/1000
      return true;
    default:
      return false;
  }
}

// Measurement 1 of these PIDs shows whole numbers; the others show three decimals.
bool showsWholeNumberForMeasurement1(std::uint32_t pid) {
  return isInRange(pid, 0x04, 0x13) || isInRange(pid, 0x1F, 0x23) || isInRange(pid, 0x2C, 0x33) ||
         isInRange(pid, 0x3C, 0x3F) || isInRange(pid, 0x43, 0x4E) ||
         (pid > kSensorHighestDefaultPID && !showsDecimalsAbove0x4E(pid));
}

// Measurement 2 shows whole numbers, except on the finer rows above 0x4E.
bool showsWholeNumberForMeasurement2(std::uint32_t pid) {
  return pid <= kSensorHighestDefaultPID || !showsDecimalsAbove0x4E(pid);
}

// Truncated toward zero, as the dashboard shows it.
std::string wholeNumberText(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

std::string threeDecimalsText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.3f", static_cast<double>(value));
  return text;
}

std::string nameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

OptionalText unitText(const sensor_descriptor_t& measurement, bool metric) {
  const char* unit = !metric && measurement.imperialUnit != nullptr ? measurement.imperialUnit : measurement.metricUnit;
  if (unit == nullptr) return std::nullopt;
  return std::string(unit);
}

// Imperial falls back to the metric bound when the row has no imperial one.
std::int32_t boundFor(std::int32_t metricBound, std::int32_t imperialBound, bool metric) {
  return metric || imperialBound == kSensorNoRange ? metricBound : imperialBound;
}

OptionalText plainLabel(std::int32_t bound) {
  if (bound == kSensorNoRange) return std::nullopt;
  char text[16];
  // "%0.1d" of the scale design: with a precision the '0' flag has no effect, so "%.1d".
  std::snprintf(text, sizeof text, "%.1d", bound);
  return std::string(text);
}

// Large upper bounds are shown in whole thousands: 16384 becomes "16.0k".
OptionalText thousandsLabel(std::int32_t bound) {
  if (bound == kSensorNoRange || bound <= 1000) return plainLabel(bound);
  char text[16];
  std::snprintf(text, sizeof text, "%0.1fk", static_cast<double>(bound / 1000));
  return std::string(text);
}

}  // namespace

std::unique_ptr<Sensor> Sensor::sensorForPID(std::uint32_t pid) {
  const multi_sensor_t* descriptor = sensorDescriptorForPID(pid);
  if (descriptor == nullptr) return nullptr;
  return std::make_unique<Sensor>(*descriptor);
}

Sensor::Sensor(const multi_sensor_t& descriptor) : _sensorDescriptor(&descriptor) {}

void Sensor::setCurrentResponse(ScanToolResponsePtr response) {
  if (!response || response->pid() != pid()) return;
  _currentResponse = std::move(response);
  addValueHistoryForCurrentResponse();
}

const OptionalBytes& Sensor::data() const {
  static const OptionalBytes kNoData;
  return _currentResponse ? _currentResponse->data() : kNoData;
}

// The rows of 0x14-0x1B, 0x24-0x2B, 0x34-0x3B and the two-value rows above 0x4E.
bool Sensor::isMultiValue() const { return measurement2().calcFunction != nullptr; }

bool Sensor::isAlphaValue() const {
  switch (pid()) {
    case 0x03:
    case 0x12:
    case 0x13:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x51:
    case 0x7D:
    case 0x7E:
      return true;
    default:
      return false;
  }
}

std::string Sensor::descriptionStringForMeasurement1() const { return nameOrEmpty(measurement1().description); }

std::string Sensor::shortDescriptionStringForMeasurement1() const {
  return nameOrEmpty(measurement1().shortDescription);
}

OptionalText Sensor::descriptionStringForMeasurement2() const {
  if (!isMultiValue()) return std::nullopt;
  return nameOrEmpty(measurement2().description);
}

OptionalText Sensor::shortDescriptionStringForMeasurement2() const {
  if (!isMultiValue()) return std::nullopt;
  return nameOrEmpty(measurement2().shortDescription);
}

std::optional<float> Sensor::numberFor(const sensor_descriptor_t& measurement, bool metric) const {
  const OptionalBytes& bytes = data();
  if (!bytes || measurement.calcFunction == nullptr) return std::nullopt;
  std::optional<float> value = measurement.calcFunction(bytes->data(), bytes->size());
  if (value && !metric && measurement.convertFunction != nullptr) return measurement.convertFunction(*value);
  return value;
}

SensorValue Sensor::valueForMeasurement1(bool metric) const {
  const OptionalBytes& bytes = data();
  if (!bytes) return {};
  if (isAlphaValue()) {
    OptionalText text = calculateStringForData(*bytes);
    if (!text) return {};
    return std::move(*text);
  }
  std::optional<float> number = numberFor(measurement1(), metric);
  if (!number) return {};
  return *number;
}

std::optional<float> Sensor::valueForMeasurement2(bool metric) const {
  if (!isMultiValue()) return std::nullopt;
  return numberFor(measurement2(), metric);
}

std::string Sensor::valueStringForMeasurement1(bool metric) const {
  SensorValue value = valueForMeasurement1(metric);
  if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
  const float* number = std::get_if<float>(&value);
  float shown = number != nullptr ? *number : 0.0f;  // no value shows as zero
  // The maker's formulas may give any fraction: shown as the terminal tool shows them.
  if (pid() >= static_cast<std::uint32_t>(kScanToolFirstCustomTarget)) return customValueText(static_cast<double>(shown));
  return showsWholeNumberForMeasurement1(pid()) ? wholeNumberText(shown) : threeDecimalsText(shown);
}

OptionalText Sensor::valueStringForMeasurement2(bool metric) const {
  if (!isMultiValue()) return std::nullopt;
  float shown = valueForMeasurement2(metric).value_or(0.0f);
  return showsWholeNumberForMeasurement2(pid()) ? wholeNumberText(shown) : threeDecimalsText(shown);
}

OptionalText Sensor::unitStringForMeasurement1(bool metric) const { return unitText(measurement1(), metric); }

OptionalText Sensor::unitStringForMeasurement2(bool metric) const {
  if (!isMultiValue()) return std::nullopt;
  return unitText(measurement2(), metric);
}

std::int32_t Sensor::minValueForMeasurement1(bool metric) const {
  if (isAlphaValue()) return kSensorNoRange;
  return boundFor(measurement1().minMetricValue, measurement1().minImperialValue, metric);
}

std::int32_t Sensor::maxValueForMeasurement1(bool metric) const {
  if (isAlphaValue()) return kSensorNoRange;
  return boundFor(measurement1().maxMetricValue, measurement1().maxImperialValue, metric);
}

std::int32_t Sensor::minValueForMeasurement2(bool metric) const {
  if (isAlphaValue() || !isMultiValue()) return kSensorNoRange;
  return boundFor(measurement2().minMetricValue, measurement2().minImperialValue, metric);
}

std::int32_t Sensor::maxValueForMeasurement2(bool metric) const {
  if (isAlphaValue() || !isMultiValue()) return kSensorNoRange;
  return boundFor(measurement2().maxMetricValue, measurement2().maxImperialValue, metric);
}

OptionalText Sensor::minValueStringForMeasurement1(bool metric) const {
  return plainLabel(minValueForMeasurement1(metric));
}

OptionalText Sensor::maxValueStringForMeasurement1(bool metric) const {
  return thousandsLabel(maxValueForMeasurement1(metric));
}

OptionalText Sensor::minValueStringForMeasurement2(bool metric) const {
  return plainLabel(minValueForMeasurement2(metric));
}

OptionalText Sensor::maxValueStringForMeasurement2(bool metric) const {
  return plainLabel(maxValueForMeasurement2(metric));
}

// Real monitor-status replies carry four bytes; anything shorter is not trusted.
std::optional<std::uint8_t> Sensor::monitorStatusByte() const {
  const OptionalBytes& bytes = data();
  if (pid() != 0x01 || !bytes || bytes->size() <= 3) return std::nullopt;
  return (*bytes)[0];
}

unsigned Sensor::troubleCodeCount() const { return monitorStatusByte().value_or(0) & 0x7Fu; }

bool Sensor::isMILActive() const { return (monitorStatusByte().value_or(0) & 0x80u) != 0; }
