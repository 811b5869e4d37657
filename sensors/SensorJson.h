// A reply explained as JSON, the way drivanta-cli prints it.
#pragma once

#include <nlohmann/json.hpp>

#include "scantool/ScanToolResponse.h"

// The "measurements" array of a service 01 reply: one object per measurement with "name",
// "short", "value" (number, text or null), "text", "unit", "min", "max", "minLabel" and
// "maxLabel"; absent units, bounds and labels are null. Empty for a reply without sensor.
nlohmann::ordered_json measurementsJson(const ScanToolResponse& reply, bool metric);
// The same for a service 01 PID without a reply: names, units and ranges, no values.
nlohmann::ordered_json measurementsJsonForPid(std::uint32_t pid, bool metric);

// Adds "mil" and "troubleCodes" for a service 01, PID 0x01 reply; leaves other replies alone.
void addMonitorStatusJson(nlohmann::ordered_json& object, const ScanToolResponse& reply);

// {"service":1,"pid":"05","measurements":[...]} (plus the monitor status for PID 0x01),
// {"service":3,"codes":["P0133"]} for services 03 and 07 (codes null without a list),
// {"service":n} for any other service.
nlohmann::ordered_json replyExplanationJson(const ScanToolResponse& reply, bool metric);
