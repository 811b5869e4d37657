// What a sensor reads from a reply: a number, a text (for the text-valued PIDs) or nothing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

using SensorValue = std::variant<std::monostate, float, std::string>;

inline bool hasValue(const SensorValue& value) { return !std::holds_alternative<std::monostate>(value); }

// The keys of a history record, in the order its entries are made.
inline constexpr std::array<std::string_view, 4> kSensorHistoryKeys = {
    "measurement1Metric", "measurement1Imperial", "measurement2Metric", "measurement2Imperial"};

// The values of one reply: entries follow kSensorHistoryKeys and end at the first absent value.
class SensorHistoryRecord {
 public:
  // Appends under the next key; returns false (and keeps nothing) when the value is absent
  // or the record is full.
  bool append(SensorValue value);
  std::size_t count() const { return _count; }
  std::string_view keyAt(std::size_t index) const { return kSensorHistoryKeys[index]; }
  const SensorValue& valueAt(std::size_t index) const { return _values[index]; }
  // The entry under key as a number; a missing entry, or a text, reads as 0.
  float floatValueForKey(std::string_view key) const;

 private:
  std::array<SensorValue, kSensorHistoryKeys.size()> _values;
  std::size_t _count = 0;
};
