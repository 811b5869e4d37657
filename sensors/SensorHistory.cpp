#include <exception>

#include "platform/Log.h"
#include "sensors/Sensor.h"

namespace {

// The store holds up to 64 records and drops the oldest 32 at a time; the window shows 32.
constexpr std::size_t kHistoryCapacity = 64;
constexpr std::size_t kHistoryTrim = 32;
constexpr std::size_t kHistoryWindow = 32;

SensorValue fromNumber(std::optional<float> number) {
  if (!number) return {};
  return *number;
}

}  // namespace

bool SensorHistoryRecord::append(SensorValue value) {
  if (!hasValue(value) || _count == _values.size()) return false;
  _values[_count++] = std::move(value);
  return true;
}

float SensorHistoryRecord::floatValueForKey(std::string_view key) const {
  for (std::size_t i = 0; i < _count; ++i) {
    if (kSensorHistoryKeys[i] != key) continue;
    const float* number = std::get_if<float>(&_values[i]);
    return number != nullptr ? *number : 0.0f;
  }
  return 0.0f;
}

void Sensor::addValueHistoryForCurrentResponse() {
  try {
    if (!_sensorValueHistory) {
      _sensorValueHistory = std::make_unique<std::vector<SensorHistoryRecord>>();
      _sensorValueHistory->reserve(kHistoryCapacity);
      _valueHistoryHead = 0;
      _valueHistoryTail = 0;
    }
    std::vector<SensorHistoryRecord>& history = *_sensorValueHistory;
    if (history.size() >= kHistoryCapacity) history.erase(history.begin(), history.begin() + kHistoryTrim);

    SensorHistoryRecord record;
    // Each entry is made only while the ones before it had a value.
    record.append(valueForMeasurement1(true)) && record.append(valueForMeasurement1(false)) &&
        record.append(fromNumber(valueForMeasurement2(true))) && record.append(fromNumber(valueForMeasurement2(false)));
    history.push_back(std::move(record));

    std::size_t count = history.size();
    _valueHistoryHead = count > kHistoryWindow ? count - kHistoryWindow : 0;
    _valueHistoryTail = count - 1;
  } catch (const std::exception& e) {
    LOG_EXCEPTION(e);
  }
}

std::optional<std::vector<SensorHistoryRecord>> Sensor::valueHistory() const {
  if (!_sensorValueHistory || _sensorValueHistory->empty()) return std::nullopt;
  auto first = _sensorValueHistory->begin();
  return std::vector<SensorHistoryRecord>(first + static_cast<std::ptrdiff_t>(_valueHistoryHead),
                                          first + static_cast<std::ptrdiff_t>(_valueHistoryTail) + 1);
}
