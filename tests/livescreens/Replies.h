// Replies and sensors made by hand for the screen tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scantool/ScanToolResponse.h"
#include "sensors/Sensor.h"

// A reply of the given service (1, 3, 7 …) and PID with these data bytes.
inline ScanToolResponsePtr reply(std::uint32_t service, std::uint32_t pid, std::vector<std::uint8_t> data) {
  auto response = std::make_shared<ScanToolResponse>();
  response->setMode(service | 0x40);
  response->setPid(pid);
  response->setData(Bytes(data.begin(), data.end()));
  return response;
}

inline std::shared_ptr<Sensor> sensorFor(std::uint32_t pid) { return Sensor::sensorForPID(pid); }

// A sensor that has been given these replies' data, oldest first.
inline std::shared_ptr<Sensor> sensorWithReplies(std::uint32_t pid, const std::vector<std::vector<std::uint8_t>>& data) {
  std::shared_ptr<Sensor> sensor = sensorFor(pid);
  for (const auto& bytes : data) sensor->setCurrentResponse(reply(1, pid, bytes));
  return sensor;
}
