// The OBD-II services (modes) and PID limits that requests and replies name. Part of
// the records library, so that decoding and storage need not link the scan engine.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t kScanToolModeRequestCurrentPowertrainDiagnosticData = 0x01;
inline constexpr std::uint8_t kScanToolModeRequestPowertrainFreezeFrameData = 0x02;
inline constexpr std::uint8_t kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes = 0x03;
inline constexpr std::uint8_t kScanToolModeClearResetEmissionRelatedDiagnosticInfo = 0x04;
inline constexpr std::uint8_t kScanToolModeRequestOnBoardMonitoringTestResults = 0x06;
inline constexpr std::uint8_t kScanToolModeRequestPendingDiagnosticTroubleCodes = 0x07;
inline constexpr std::uint8_t kScanToolModeRequestVehicleInformation = 0x09;
inline constexpr std::uint8_t kScanToolModeRequestPermanentDiagnosticTroubleCodes = 0x0A;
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
