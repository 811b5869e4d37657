#include "sensors/CustomParametersSensors.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace custom_parameters_sensors {
namespace {

// The table's formulas read data bytes; a custom sensor's reply carries its decoded value
// as a float's four bytes, so the sensor reads it back with this formula.
std::optional<float> decodedValue(const std::uint8_t* data, std::size_t length) {
  if (length != sizeof(float)) return std::nullopt;
  float value = 0;
  std::memcpy(&value, data, sizeof value);
  return value;
}

Bytes bytesOf(float value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The table keeps whole-number bounds: the range widened to the next whole numbers.
std::int32_t bound(double value, bool upper) {
  double rounded = upper ? std::ceil(value) : std::floor(value);
  constexpr double kLimit = 2e9;
  return static_cast<std::int32_t>(std::fmax(-kLimit, std::fmin(kLimit, rounded)));
}

}  // namespace
}  // namespace custom_parameters_sensors

struct CustomParameterSensors::Row {
  std::string name, shortName, unit;
  multi_sensor_t descriptor;
  std::optional<Sensor> sensor;  // made once the descriptor is filled in
};

CustomParameterSensors::CustomParameterSensors(std::vector<CustomParameter> parameters) : _decoder(std::move(parameters)) {
  namespace local = custom_parameters_sensors;
  for (std::size_t i = 0; i < _decoder.parameters().size(); ++i) {
    const CustomParameter& parameter = _decoder.parameters()[i];
    auto row = std::make_shared<Row>();
    row->name = parameter.name;
    row->shortName = parameter.shortName;
    row->unit = parameter.unit;
    sensor_descriptor_t& measurement = row->descriptor.measurement1;
    measurement.description = row->name.c_str();
    measurement.shortDescription = row->shortName.c_str();
    // The maker's unit in both unit systems: its formula knows no other.
    measurement.metricUnit = measurement.imperialUnit = row->unit.c_str();
    measurement.minMetricValue = measurement.minImperialValue = local::bound(parameter.min, false);
    measurement.maxMetricValue = measurement.maxImperialValue = local::bound(parameter.max, true);
    measurement.calcFunction = local::decodedValue;
    row->descriptor.pid = static_cast<std::uint32_t>(scanToolCustomTarget(i));
    row->sensor.emplace(row->descriptor);
    _rows.push_back(std::move(row));
  }
}

CustomParameterSensors::CustomParameterSensors(CustomParameterSensors&&) noexcept = default;
CustomParameterSensors& CustomParameterSensors::operator=(CustomParameterSensors&&) noexcept = default;
CustomParameterSensors::~CustomParameterSensors() = default;

std::shared_ptr<Sensor> CustomParameterSensors::sensor(std::size_t index) const {
  const std::shared_ptr<Row>& row = _rows.at(index);
  return std::shared_ptr<Sensor>(row, &*row->sensor);
}

std::optional<CustomParameterSensors::Taken> CustomParameterSensors::takeReply(const ScanToolResponse& reply) {
  auto index = _decoder.parameterOf(reply.mode(), reply.pid());
  if (!index) return std::nullopt;
  std::optional<double> value = _decoder.valueOf(*index, reply.data().value_or(Bytes{}));
  bool fits = value && std::fabs(*value) <= static_cast<double>(std::numeric_limits<float>::max());
  if (!fits) return Taken{*index, false};
  auto shown = std::make_shared<ScanToolResponse>(reply);
  shown->setMode(0x40 | kScanToolModeRequestCurrentPowertrainDiagnosticData);
  shown->setPid(_rows[*index]->descriptor.pid);
  shown->setData(custom_parameters_sensors::bytesOf(static_cast<float>(*value)));
  _rows[*index]->sensor->setCurrentResponse(shown);
  return Taken{*index, true};
}
