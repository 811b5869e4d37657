// On-board monitor test results (service 06) in the two layouts cars answer.
// CAN (ISO 15765-4): "46 <MID>" then per test eight bytes: TID, unit and scaling ID, value,
// minimum, maximum (two bytes each, scaled by the unit and scaling ID of SAE J1979's table);
// a test passes when minimum <= value <= maximum. MIDs 00, 20, 40 ... answer the bitmap of
// the MIDs supported.
// K-line, KWP and J1850: "46 <TID>" then one test per message: a byte whose top bit says
// whether the limit is a minimum (set) or a maximum (clear) and whose other bits name the
// component, the value and the limit (two bytes each, scaled as the maker chose). TIDs 00,
// 20, 40 ... answer the bitmap of the TIDs supported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

struct MonitorTestResult {
  std::uint8_t mid = 0;             // CAN only
  std::uint8_t tid = 0;
  std::uint8_t unitAndScaling = 0;  // CAN only
  std::optional<std::uint8_t> componentId;  // the older layout only
  // Scaled; the raw numbers when the scaling is not known. The older layout has one limit.
  double value = 0;
  std::optional<double> minimum, maximum;
  std::string unit;  // "V", "ms", "" for a plain number
  bool scalingKnown = false;
  bool passed = false;
};

struct MonitorTestReading {
  std::vector<MonitorTestResult> tests;
  std::string problem;  // a test cut short; empty when all could be read
};

// The message from its service byte on, in the CAN layout or the older one; another service
// gives nothing.
MonitorTestReading readMonitorTests(const Bytes& message, bool can);
// "Catalyst monitor, bank 1"; "monitor 5C" for one without a name.
std::string monitorName(std::uint8_t mid);
// "rich to lean sensor threshold voltage"; "test 85 (manufacturer's)" for the makers' own.
std::string monitorTestName(std::uint8_t tid);
// The monitor of a result in either layout: monitorName, or "component 11" in the older one.
std::string monitorOfTest(const MonitorTestResult& test);
// "0.45 V"
std::string monitorTestValueText(const MonitorTestResult& test);
// "0.4 to 0.5 V", "at most 400", "at least 32"
std::string monitorTestLimitsText(const MonitorTestResult& test);
