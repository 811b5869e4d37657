// The one place that knows every driver.
#include "scantool/ScanTool.h"
#include "scantool/elm327/ELM327.h"
#include "scantool/golink/GoLink.h"
#include "scantool/kestrix/KestrixWifi.h"

std::shared_ptr<ScanTool> ScanTool::scanToolForDeviceType(int deviceType) {
  switch (deviceType) {
    case kScanToolDeviceTypeKestrixWifi: return ScanTool::make<KestrixWifi>();
    case kScanToolDeviceTypeELM327: return ScanTool::make<ELM327>();
    case kScanToolDeviceTypeGoLink: return ScanTool::make<GoLink>();
    default: return nullptr;
  }
}
