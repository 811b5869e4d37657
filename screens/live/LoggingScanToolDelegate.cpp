#include "screens/live/LoggingScanToolDelegate.h"

#include "platform/Log.h"

void LoggingScanToolDelegate::scanDidStart(ScanTool&) { LOG_INFO("STARTED SCAN"); }
void LoggingScanToolDelegate::scanDidPause(ScanTool&) { LOG_INFO("PAUSED SCAN"); }
void LoggingScanToolDelegate::scanDidCancel(ScanTool&) { LOG_INFO("CANCELLED SCAN"); }
void LoggingScanToolDelegate::scanToolDidConnect(ScanTool&) { LOG_INFO("SCANTOOL CONNECTED"); }
void LoggingScanToolDelegate::scanToolDidInitialize(ScanTool&) { LOG_INFO("SCANTOOL INITIALIZATION COMPLETE"); }
void LoggingScanToolDelegate::scanToolDidFailToInitialize(ScanTool&) { LOG_INFO("SCANTOOL INITIALIZATION FAILURE"); }
void LoggingScanToolDelegate::scanToolDidSendCommand(ScanTool&, const ScanToolCommandPtr&) { LOG_INFO("DID SEND COMMAND"); }
void LoggingScanToolDelegate::scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr&) { LOG_INFO("DID TIMEOUT"); }

void LoggingScanToolDelegate::scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) {
  LOG_INFO("DID RECEIVE ERROR");
  if (error) LOG_NSERROR(error->code, error->domain, error->localizedDescription);
}
