// The OBD-II services (modes) and PID limits that requests and replies name. Part of
// the records library, so that decoding and storage need not link the scan engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint8_t kScanToolModeRequestCurrentPowertrainDiagnosticData = 0x01;
inline constexpr std::uint8_t kScanToolModeRequestPowertrainFreezeFrameData = 0x02;
inline constexpr std::uint8_t kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes = 0x03;
inline constexpr std::uint8_t kScanToolModeClearResetEmissionRelatedDiagnosticInfo = 0x04;
inline constexpr std::uint8_t kScanToolModeRequestOnBoardMonitoringTestResults = 0x06;
inline constexpr std::uint8_t kScanToolModeRequestPendingDiagnosticTroubleCodes = 0x07;
inline constexpr std::uint8_t kScanToolModeRequestVehicleInformation = 0x09;
inline constexpr std::uint8_t kScanToolModeRequestPermanentDiagnosticTroubleCodes = 0x0A;
// A maker's own services: data by local identifier (one byte) and by identifier (two).
inline constexpr std::uint8_t kScanToolModeReadDataByLocalIdentifier = 0x21;
inline constexpr std::uint8_t kScanToolModeReadDataByIdentifier = 0x22;
inline constexpr std::uint8_t kScanToolNoPID = 255;
// The highest PID that the sensor table describes; higher ones are never polled.
inline constexpr int kScanToolHighestSensorPID = 0xC4;
// The last supported-PID bitmap read at start-up (it lists 0xC1 to 0xE0).
inline constexpr unsigned kScanToolHighestPIDGroup = 0xC0;

// Whether a request names its PID (or MID, or info type): service 01 and 02 ones the sensor
// table describes, any of the other services' but kScanToolNoPID, which stands for none.
constexpr bool scanToolRequestSendsPid(unsigned service, unsigned pid) {
  if (service == kScanToolModeRequestCurrentPowertrainDiagnosticData || service == kScanToolModeRequestPowertrainFreezeFrameData) {
    return pid <= static_cast<unsigned>(kScanToolHighestSensorPID);
  }
  return pid != kScanToolNoPID;
}

// A maker's own parameter as the scan engine asks for it: the header to address (none: the
// adapter's own), service 01, 21 or 22 and the PID bytes (two for 22).
struct ScanToolCustomRequest {
  std::optional<std::string> header;  // upper-case hex, as AT SH takes it
  std::uint8_t service = 0x22;
  std::vector<std::uint8_t> pid;
  // The PID bytes as one number (F40D), as a reply's record keeps them.
  std::uint32_t pidValue() const {
    std::uint32_t value = 0;
    for (std::uint8_t byte : pid) value = value << 8 | byte;
    return value;
  }
};

// Scan targets from this number on stand for custom parameters: the first, the second ...
// of the list given to the scan tool.
inline constexpr int kScanToolFirstCustomTarget = 0x1000;
constexpr int scanToolCustomTarget(std::size_t index) { return kScanToolFirstCustomTarget + static_cast<int>(index); }
// The targets, then the first customCount custom parameters: the rotation asks for the maker's
// parameters after the standard ones.
inline std::vector<int> withCustomScanTargets(std::vector<int> targets, std::size_t customCount) {
  for (std::size_t i = 0; i < customCount; ++i) targets.push_back(scanToolCustomTarget(i));
  return targets;
}
