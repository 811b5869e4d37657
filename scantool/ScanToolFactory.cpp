// The one place that knows every driver.
#include "scantool/ScanTool.h"
#include "scantool/elm327/ELM327.h"

std::shared_ptr<ScanTool> ScanTool::scanToolForDeviceType(int deviceType) {
  switch (deviceType) {
    case kScanToolDeviceTypeELM327: return ScanTool::make<ELM327>();
    default: return nullptr;
  }
}
