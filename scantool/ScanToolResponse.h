// One decoded reply of one control unit, stamped with time and, when wanted, a position.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "platform/KeyedArchive.h"
#include "platform/Location.h"

#include <nlohmann/json.hpp>

class ScanToolResponse {
 public:
  ScanToolResponse();  // time stamp now, numbers 0, position fields -1.0

  const OptionalText& scanToolName() const { return _scanToolName; }
  void setScanToolName(OptionalText name) { _scanToolName = std::move(name); }
  std::int32_t protocol() const { return _protocol; }
  void setProtocol(std::int32_t protocol) { _protocol = protocol; }
  const OptionalBytes& rawData() const { return _responseData; }
  void setRawData(OptionalBytes bytes) { _responseData = std::move(bytes); }
  const OptionalText& responseString() const { return _responseString; }
  void setResponseString(OptionalText text) { _responseString = std::move(text); }
  bool isError() const { return _isError; }
  void setError(bool error) { _isError = error; }
  // Seconds since 1970-01-01 00:00:00 UTC.
  double timestamp() const { return _timestamp; }
  std::uint32_t priority() const { return _priority; }
  void setPriority(std::uint32_t value) { _priority = value; }
  std::uint32_t targetAddress() const { return _targetAddress; }
  void setTargetAddress(std::uint32_t value) { _targetAddress = value; }
  std::uint32_t ecuAddress() const { return _ecuAddress; }
  void setEcuAddress(std::uint32_t value) { _ecuAddress = value; }
  const OptionalBytes& data() const { return _data; }
  void setData(OptionalBytes bytes) { _data = std::move(bytes); }
  std::uint32_t mode() const { return _mode; }
  // Drivers pass the service byte as the adapter sent it: 0x41 is stored as 1.
  void setMode(std::uint32_t mode) { _mode = mode ^ 0x40; }
  std::uint32_t pid() const { return _pid; }
  void setPid(std::uint32_t pid) { _pid = pid; }
  std::uint32_t crc() const { return _crc; }
  void setCrc(std::uint32_t value) { _crc = value; }
  double latitude() const { return _latitude; }
  void setLatitude(double value) { _latitude = value; }
  double longitude() const { return _longitude; }
  void setLongitude(double value) { _longitude = value; }
  double altitude() const { return _altitude; }
  void setAltitude(double value) { _altitude = value; }
  double horizontalAccuracy() const { return _locationHorizontalAccuracy; }
  void setHorizontalAccuracy(double value) { _locationHorizontalAccuracy = value; }
  double verticalAccuracy() const { return _locationVerticalAccuracy; }
  void setVerticalAccuracy(double value) { _locationVerticalAccuracy = value; }
  double gpsSpeed() const { return _gpsSpeed; }
  void setGpsSpeed(double value) { _gpsSpeed = value; }

  void updateLocation(const std::optional<Position>& position);

  // The reply as one object of the upload file (17 members, fixed order).
  nlohmann::ordered_json proxyForJson() const;

  void encodeWithCoder(KeyedArchive& coder) const;
  static std::shared_ptr<ScanToolResponse> initWithCoder(const KeyedArchive& coder);

  bool operator==(const ScanToolResponse& other) const = default;

 private:
  OptionalText _scanToolName;
  std::int32_t _protocol = 0;
  OptionalBytes _responseData;
  OptionalText _responseString;
  bool _isError = false;
  double _timestamp = 0;
  std::uint32_t _priority = 0;
  std::uint32_t _targetAddress = 0;
  std::uint32_t _ecuAddress = 0;
  OptionalBytes _data;
  std::uint32_t _mode = 0;
  std::uint32_t _pid = 0;
  std::uint32_t _crc = 0;
  double _latitude = -1.0;
  double _longitude = -1.0;
  double _altitude = -1.0;
  double _locationHorizontalAccuracy = -1.0;
  double _locationVerticalAccuracy = -1.0;
  double _gpsSpeed = -1.0;
};

using ScanToolResponsePtr = std::shared_ptr<ScanToolResponse>;
using ScanToolResponseList = std::vector<ScanToolResponsePtr>;
