// The custom parameters as Sensor objects, so that the dashboard lists and draws them as it
// does the standard parameters (value, unit, gauge over the range, chart). Each sensor's
// PID is its scan target (scanToolCustomTarget(i)), above every standard PID.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "scantool/ScanToolResponse.h"
#include "sensors/CustomParameters.h"
#include "sensors/Sensor.h"

class CustomParameterSensors {
 public:
  explicit CustomParameterSensors(std::vector<CustomParameter> parameters = {});
  CustomParameterSensors(CustomParameterSensors&&) noexcept;
  CustomParameterSensors& operator=(CustomParameterSensors&&) noexcept;
  ~CustomParameterSensors();

  std::size_t size() const { return _rows.size(); }
  // Each sensor keeps its row (names, range) alive, however long a screen holds it.
  std::shared_ptr<Sensor> sensor(std::size_t index) const;
  const CustomParameterDecoder& decoder() const { return _decoder; }

  // What a reply did to the custom parameters.
  struct Taken {
    std::size_t index = 0;
    bool hasValue = false;  // false: the reply's bytes make no value by the formula
  };
  // A reply of a custom parameter goes into its sensor; none for the other replies.
  std::optional<Taken> takeReply(const ScanToolResponse& reply);

 private:
  struct Row;
  CustomParameterDecoder _decoder;
  std::vector<std::shared_ptr<Row>> _rows;  // rows stay put: each sensor points at its descriptor
};
