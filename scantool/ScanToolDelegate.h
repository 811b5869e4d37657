// What a scan tool reports. Every callback is optional (empty by default) and runs
// on the main thread; the first argument is always the tool.
#pragma once

#include <optional>
#include <string>

#include "platform/PlatformError.h"
#include "scantool/ScanToolCommand.h"
#include "scantool/ScanToolResponse.h"

class ScanTool;

// What scanToolDidReceiveNonDataReply gives for a reply too long for the driver to hold.
inline constexpr const char* kScanToolReplyTooLongText = "(reply too long to read)";
// ... and for a reply refused as malformed (a prompt inside its text).
inline constexpr const char* kScanToolMalformedReplyText = "(malformed reply)";

class ScanToolDelegate {
 public:
  virtual ~ScanToolDelegate() = default;
  virtual void scanDidStart(ScanTool&) {}
  virtual void scanDidPause(ScanTool&) {}
  virtual void scanDidCancel(ScanTool&) {}
  virtual void scanToolWillSleep(ScanTool&) {}
  virtual void scanToolDidConnect(ScanTool&) {}
  virtual void scanToolDidDisconnect(ScanTool&) {}
  virtual void scanToolDidInitialize(ScanTool&) {}
  virtual void scanToolDidFailToInitialize(ScanTool&) {}
  virtual void scanToolDidSendCommand(ScanTool&, const ScanToolCommandPtr&) {}
  // None when the reply held no decodable data.
  virtual void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>&) {}
  // A screen draws the latest values only: when this is true, of the service 01 replies
  // that came for one PID between two main-thread turns only the latest reaches
  // scanToolDidReceiveResponse, so a scan faster than the screen costs no redraws.
  virtual bool showsLatestRepliesOnly() const { return false; }
  // Every reply with data, in order, each just before its scanToolDidReceiveResponse would
  // come (whether it comes or not): where a delegate that shows the latest only records.
  virtual void scanToolDidReceiveEveryResponse(ScanTool&, const ScanToolResponseList&) {}
  // What the adapter said instead of data ("NO DATA", "?", "CAN ERROR", "BUS BUSY"; empty
  // for a bare prompt), just before the reply without data that scanToolDidReceiveResponse
  // reports for it; or a line beside the data that was not data ("BUFFER FULL" after the
  // lines that fitted), just before the records of the rest, which then are not all of it.
  // The command is the request answered, none when the driver cannot tell.
  virtual void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr&, const std::string&) {}
  virtual void scanToolDidReceiveVoltage(ScanTool&, const std::string&) {}
  virtual void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr&) {}
  virtual void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>&) {}
};
