// The scan tool events a screen only logs, each with its one INFO line; a screen overrides
// the events it acts on.
#pragma once

#include "scantool/ScanToolDelegate.h"

class LoggingScanToolDelegate : public ScanToolDelegate {
 public:
  void scanDidStart(ScanTool& tool) override;
  void scanDidPause(ScanTool& tool) override;
  void scanDidCancel(ScanTool& tool) override;
  void scanToolDidConnect(ScanTool& tool) override;
  void scanToolDidInitialize(ScanTool& tool) override;
  void scanToolDidFailToInitialize(ScanTool& tool) override;
  void scanToolDidSendCommand(ScanTool& tool, const ScanToolCommandPtr& command) override;
  void scanToolDidTimeoutOnCommand(ScanTool& tool, const ScanToolCommandPtr& command) override;
  // "DID RECEIVE ERROR", then the error's code, domain and description when there is one.
  void scanToolDidReceiveError(ScanTool& tool, const std::optional<PlatformError>& error) override;
};
