// On-board monitor test results (service 06, the CAN layout of ISO 15765-4): "46 <MID>"
// then per test eight bytes: TID, unit and scaling ID, value, minimum, maximum (two
// bytes each, scaled by the unit and scaling ID of SAE J1979's table). A test passes when
// minimum <= value <= maximum. MIDs 00, 20, 40 ... answer the bitmap of the MIDs supported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

struct MonitorTestResult {
  std::uint8_t mid = 0;
  std::uint8_t tid = 0;
  std::uint8_t unitAndScaling = 0;
  double value = 0, minimum = 0, maximum = 0;  // scaled; the raw numbers when the ID is not known
  std::string unit;                            // "V", "ms", "" for a plain number
  bool scalingKnown = false;
  bool passed = false;
};

struct MonitorTestReading {
  std::vector<MonitorTestResult> tests;
  std::string problem;  // a test cut short; empty when all could be read
};

// The message from its service byte on; another service gives nothing.
MonitorTestReading readMonitorTests(const Bytes& message);
// "Catalyst monitor, bank 1"; "monitor 5C" for one without a name.
std::string monitorName(std::uint8_t mid);
// "rich to lean sensor threshold voltage"; "test 85 (manufacturer's)" for the makers' own.
std::string monitorTestName(std::uint8_t tid);
