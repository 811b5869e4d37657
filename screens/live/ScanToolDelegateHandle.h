// A screen's delegate role for a scan tool. The tool holds its delegate weakly; the screen
// keeps the one strong reference, so events stop reaching it once the screen is gone.
#pragma once

#include <memory>

#include "scantool/ScanToolDelegate.h"

inline std::shared_ptr<ScanToolDelegate> makeScanToolDelegateHandle(ScanToolDelegate* screen) {
  return std::shared_ptr<ScanToolDelegate>(screen, [](ScanToolDelegate*) {});
}
