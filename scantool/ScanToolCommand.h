// One request to the adapter: an OBD-II service and PID with an optional payload.
// Each driver's subclass knows how the request looks on its wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Bytes.h"

class ScanToolCommand {
 public:
  virtual ~ScanToolCommand() = default;

  std::uint8_t mode() const { return _mode; }
  void setMode(std::uint8_t mode) { _mode = mode; }
  std::uint8_t pid() const { return _pid; }
  void setPid(std::uint8_t pid) { _pid = pid; }
  // Stores a copy; a previous payload is dropped.
  void setData(const OptionalBytes& data) { _data = data; }
  const OptionalBytes& payload() const { return _data; }
  // For a request of a custom parameter: its place in the tool's list, and its PID bytes
  // as one number (F40D), which a refusal of it does not repeat.
  const std::optional<std::size_t>& customParameter() const { return _customParameter; }
  std::uint32_t customPid() const { return _customPid; }
  void setCustomParameter(std::size_t index, std::uint32_t pid) {
    _customParameter = index;
    _customPid = pid;
  }

  // The bytes to write to the adapter; the base class has none to give.
  virtual Bytes data();
  // A short text for logs and tests (the wire text where it is one).
  virtual std::string description() const;

 protected:
  std::uint8_t _mode = 0;
  std::uint8_t _pid = 0;
  OptionalBytes _data;
  std::optional<std::size_t> _customParameter;
  std::uint32_t _customPid = 0;
};

using ScanToolCommandPtr = std::shared_ptr<ScanToolCommand>;
