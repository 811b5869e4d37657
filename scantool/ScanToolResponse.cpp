#include "scantool/ScanToolResponse.h"

#include <chrono>

#include "platform/Base64.h"

namespace {
double secondsSince1970() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

ScanToolResponse::ScanToolResponse() : _timestamp(secondsSince1970()) {}

void ScanToolResponse::updateLocation(const std::optional<Position>& position) {
  if (!position) return;
  _gpsSpeed = position->speed;
  _latitude = position->latitude;
  _longitude = position->longitude;
  _altitude = position->altitude;
  _locationHorizontalAccuracy = position->horizontalAccuracy;
  _locationVerticalAccuracy = position->verticalAccuracy;
}

nlohmann::ordered_json ScanToolResponse::proxyForJson() const {
  auto base64 = [](const OptionalBytes& bytes) { return bytes ? base64StringFromData(*bytes) : std::string(); };
  nlohmann::ordered_json object;
  object["scanTool"] = _scanToolName.value_or("");
  object["protocol"] = static_cast<std::uint32_t>(_protocol);
  object["rawPacket"] = base64(_responseData);
  object["timestamp"] = _timestamp;
  object["priority"] = _priority;
  object["targetAddress"] = _targetAddress;
  object["ecuAddress"] = _ecuAddress;
  object["service"] = _mode;
  object["pid"] = _pid;
  object["crc"] = _crc;
  object["data"] = base64(_data);
  object["latitude"] = _latitude;
  object["longitude"] = _longitude;
  object["altitude"] = _altitude;
  object["horizontalAccuracy"] = _locationHorizontalAccuracy;
  object["verticalAccuracy"] = _locationVerticalAccuracy;
  object["gpsSpeed"] = _gpsSpeed;
  return object;
}

void ScanToolResponse::encodeWithCoder(KeyedArchive& coder) const {
  coder.encodeText("ScanToolName", _scanToolName);
  coder.encodeInt32("ScanToolProtocol", _protocol);
  coder.encodeBytes(_responseData);
  coder.encodeText("ResponseString", _responseString);
  coder.encodeBool("IsError", _isError);
  coder.encodeDouble("Timestamp", _timestamp);
  coder.encodeInt32("Priority", static_cast<std::int32_t>(_priority));
  coder.encodeInt32("TargetAddress", static_cast<std::int32_t>(_targetAddress));
  coder.encodeInt32("ECUAddress", static_cast<std::int32_t>(_ecuAddress));
  coder.encodeInt32("Mode", static_cast<std::int32_t>(_mode));
  coder.encodeInt32("PID", static_cast<std::int32_t>(_pid));
  coder.encodeInt32("CRC", static_cast<std::int32_t>(_crc));
  coder.encodeBytes(_data);
  coder.encodeDouble("Latitude", _latitude);
  coder.encodeDouble("Longitude", _longitude);
  coder.encodeDouble("Altitude", _altitude);
  coder.encodeDouble("HorizontalAccuracy", _locationHorizontalAccuracy);
  coder.encodeDouble("VerticalAccuracy", _locationVerticalAccuracy);
  coder.encodeDouble("GPSSpeed", _gpsSpeed);
}

std::shared_ptr<ScanToolResponse> ScanToolResponse::initWithCoder(const KeyedArchive& coder) {
  auto response = std::make_shared<ScanToolResponse>();
  response->_scanToolName = coder.decodeText("ScanToolName");
  response->_protocol = coder.decodeInt32("ScanToolProtocol");
  response->_responseData = coder.decodeBytes();
  response->_responseString = coder.decodeText("ResponseString");
  response->_isError = coder.decodeBool("IsError");
  response->_timestamp = coder.decodeDouble("Timestamp");
  response->_priority = static_cast<std::uint32_t>(coder.decodeInt32("Priority"));
  response->_targetAddress = static_cast<std::uint32_t>(coder.decodeInt32("TargetAddress"));
  response->_ecuAddress = static_cast<std::uint32_t>(coder.decodeInt32("ECUAddress"));
  response->_mode = static_cast<std::uint32_t>(coder.decodeInt32("Mode"));  // as stored, no reply bit
  response->_pid = static_cast<std::uint32_t>(coder.decodeInt32("PID"));
  response->_crc = static_cast<std::uint32_t>(coder.decodeInt32("CRC"));
  response->_data = coder.decodeBytes();
  response->_latitude = coder.decodeDouble("Latitude", -1.0);
  response->_longitude = coder.decodeDouble("Longitude", -1.0);
  response->_altitude = coder.decodeDouble("Altitude", -1.0);
  response->_locationHorizontalAccuracy = coder.decodeDouble("HorizontalAccuracy", -1.0);
  response->_locationVerticalAccuracy = coder.decodeDouble("VerticalAccuracy", -1.0);
  response->_gpsSpeed = coder.decodeDouble("GPSSpeed", -1.0);
  return response;
}
