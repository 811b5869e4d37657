// One service 01 parameter as the screens see it: its row of the table, the latest reply,
// the values and texts decoded from it, and a short history of those values.
//
// "metric" arguments are true for metric units, false for imperial. Used on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "scantool/ScanToolResponse.h"
#include "sensors/SensorDescriptor.h"
#include "sensors/SensorValue.h"

using TroubleCodeList = std::vector<std::string>;

class Sensor {
 public:
  // A sensor on row pid of the table; none above 0xC4.
  static std::unique_ptr<Sensor> sensorForPID(std::uint32_t pid);
  explicit Sensor(const multi_sensor_t& descriptor);  // no reply, no history

  std::uint32_t pid() const { return _sensorDescriptor->pid; }
  const ScanToolResponsePtr& currentResponse() const { return _currentResponse; }
  // Takes the reply when it is for this PID (and records its values); ignores it otherwise.
  void setCurrentResponse(ScanToolResponsePtr response);
  // The current reply's data bytes, or none.
  const OptionalBytes& data() const;
  bool isMultiValue() const;
  bool isAlphaValue() const;
  // False for the rows that name a PID without decoding a number from it (bitmaps, records).
  bool hasFormulaForMeasurement1() const { return measurement1().calcFunction != nullptr; }

  std::string descriptionStringForMeasurement1() const;
  std::string shortDescriptionStringForMeasurement1() const;
  OptionalText descriptionStringForMeasurement2() const;  // none unless multi-value
  OptionalText shortDescriptionStringForMeasurement2() const;

  SensorValue valueForMeasurement1(bool metric) const;
  std::optional<float> valueForMeasurement2(bool metric) const;
  std::string valueStringForMeasurement1(bool metric) const;
  OptionalText valueStringForMeasurement2(bool metric) const;  // none unless multi-value
  OptionalText unitStringForMeasurement1(bool metric) const;
  OptionalText unitStringForMeasurement2(bool metric) const;

  // The row's bounds as stored; kSensorNoRange marks an absent range.
  std::int32_t minValueForMetricMeasurement1() const { return _sensorDescriptor->measurement1.minMetricValue; }
  std::int32_t maxValueForMetricMeasurement1() const { return _sensorDescriptor->measurement1.maxMetricValue; }
  std::int32_t minValueForImperialMeasurement1() const { return _sensorDescriptor->measurement1.minImperialValue; }
  std::int32_t maxValueForImperialMeasurement1() const { return _sensorDescriptor->measurement1.maxImperialValue; }
  std::int32_t minValueForMetricMeasurement2() const { return _sensorDescriptor->measurement2.minMetricValue; }
  std::int32_t maxValueForMetricMeasurement2() const { return _sensorDescriptor->measurement2.maxMetricValue; }
  std::int32_t minValueForImperialMeasurement2() const { return _sensorDescriptor->measurement2.minImperialValue; }
  std::int32_t maxValueForImperialMeasurement2() const { return _sensorDescriptor->measurement2.maxImperialValue; }

  // The bound in the given units (imperial falls back to metric), or kSensorNoRange.
  std::int32_t minValueForMeasurement1(bool metric) const;
  std::int32_t maxValueForMeasurement1(bool metric) const;
  std::int32_t minValueForMeasurement2(bool metric) const;
  std::int32_t maxValueForMeasurement2(bool metric) const;

  // Scale labels ("0", "215", "16.0k"), or none.
  OptionalText minValueStringForMeasurement1(bool metric) const;
  OptionalText maxValueStringForMeasurement1(bool metric) const;
  OptionalText minValueStringForMeasurement2(bool metric) const;
  OptionalText maxValueStringForMeasurement2(bool metric) const;

  void addValueHistoryForCurrentResponse();
  // The newest (at most 32) records, oldest first; none before the first record.
  std::optional<std::vector<SensorHistoryRecord>> valueHistory() const;
  // The window over the stored records (the store keeps up to 64).
  std::size_t valueHistoryHead() const { return _valueHistoryHead; }
  std::size_t valueHistoryTail() const { return _valueHistoryTail; }

  // Text decoders of the text-valued PIDs; each reads data byte A only.
  OptionalText calculateStringForData(const Bytes& data) const;
  static OptionalText calculateFuelSystemStatus(const Bytes& data);
  static OptionalText calculateSecondaryAirStatus(const Bytes& data);
  static OptionalText calculateOxygenSensorsPresent(const Bytes& data);
  static OptionalText calculateDesignRequirements(const Bytes& data);
  static OptionalText calculateAuxiliaryInputStatus(const Bytes& data);
  static OptionalText calculateFuelType(const Bytes& data);
  static OptionalText calculateNotToExceedStatus(const Bytes& data);

  // PID 0x01: stored code count and check-engine lamp.
  unsigned troubleCodeCount() const;
  bool isMILActive() const;

  // The codes of a service 03 or 07 reply ("P0133"), or none when it has under two data bytes.
  static std::optional<TroubleCodeList> troubleCodesForResponse(const ScanToolResponse& response);

 private:
  const sensor_descriptor_t& measurement1() const { return _sensorDescriptor->measurement1; }
  const sensor_descriptor_t& measurement2() const { return _sensorDescriptor->measurement2; }
  std::optional<float> numberFor(const sensor_descriptor_t& measurement, bool metric) const;
  std::optional<std::uint8_t> monitorStatusByte() const;

  const multi_sensor_t* _sensorDescriptor;
  ScanToolResponsePtr _currentResponse;
  std::unique_ptr<std::vector<SensorHistoryRecord>> _sensorValueHistory;
  std::size_t _valueHistoryHead = 0;
  std::size_t _valueHistoryTail = 0;
};
