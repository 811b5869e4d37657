#include "scantool/ServiceReplyDecoding.h"

#include "scantool/ScanTool.h"

bool decodeServiceReply(const std::uint8_t* message, std::size_t length, ScanToolResponse& record) {
  if (length == 0) return false;
  std::uint8_t service = message[0] ^ 0x40;
  if (service == kScanToolModeRequestCurrentPowertrainDiagnosticData) {
    if (length < 2) return false;
    record.setMode(message[0]);
    record.setPid(message[1]);
    if (length > 2) record.setData(Bytes(message + 2, message + length));
    return true;
  }
  record.setMode(message[0]);
  // Pending and permanent codes have the same layout as stored ones.
  if (service == kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes ||
      service == kScanToolModeRequestPendingDiagnosticTroubleCodes ||
      service == kScanToolModeRequestPermanentDiagnosticTroubleCodes || service == kScanToolModeRequestVehicleInformation ||
      service == kScanToolModeRequestPowertrainFreezeFrameData || service == kScanToolModeRequestOnBoardMonitoringTestResults) {
    record.setData(Bytes(message + 1, message + length));
  }
  return true;
}
