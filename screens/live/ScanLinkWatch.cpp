#include "screens/live/ScanLinkWatch.h"

#include "platform/Log.h"
#include "scantool/ScanTool.h"

ScanLinkWatch::ScanLinkWatch(ScanToolDelegate* screen, std::function<void(ScanTool&)> linkLost)
    : _screen(screen), _linkLost(std::move(linkLost)) {
  _deadline.setSingleShot(true);
  QObject::connect(&_deadline, &QTimer::timeout, [this] { deadlinePassed(); });
}

// An initialised scan always has something asked (the polled values, the code requests):
// the clock runs from now and from every answer.
void ScanLinkWatch::arm(ScanTool& tool) {
  _tool = &tool;
  _armed = true;
  _deadline.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(tool.pacing().replyTimeLimit + kMargin));
  _deadline.start();
}

void ScanLinkWatch::disarm() {
  _armed = false;
  _deadline.stop();
}

void ScanLinkWatch::answered() {
  if (_armed) _deadline.start();
}

void ScanLinkWatch::deadlinePassed() {
  if (!_armed || _tool == nullptr) return;
  disarm();
  // Another screen has the role now: its own watch looks after the link.
  if (_tool->delegate().get() != this) return;
  LOG_ERROR("No answer from the adapter for %lld ms; the link is taken as lost",
            static_cast<long long>(_deadline.interval()));
  if (_linkLost) _linkLost(*_tool);
}

void ScanLinkWatch::scanDidStart(ScanTool& tool) { _screen->scanDidStart(tool); }
void ScanLinkWatch::scanDidPause(ScanTool& tool) {
  disarm();  // a paused scan asks nothing
  _screen->scanDidPause(tool);
}

void ScanLinkWatch::scanDidCancel(ScanTool& tool) {
  disarm();
  _screen->scanDidCancel(tool);
}

void ScanLinkWatch::scanToolWillSleep(ScanTool& tool) {
  disarm();
  _screen->scanToolWillSleep(tool);
}

void ScanLinkWatch::scanToolDidConnect(ScanTool& tool) { _screen->scanToolDidConnect(tool); }

void ScanLinkWatch::scanToolDidDisconnect(ScanTool& tool) {
  disarm();
  _screen->scanToolDidDisconnect(tool);
}

void ScanLinkWatch::scanToolDidInitialize(ScanTool& tool) {
  arm(tool);
  _screen->scanToolDidInitialize(tool);
}

void ScanLinkWatch::scanToolDidFailToInitialize(ScanTool& tool) {
  disarm();
  _screen->scanToolDidFailToInitialize(tool);
}

void ScanLinkWatch::scanToolDidSendCommand(ScanTool& tool, const ScanToolCommandPtr& command) {
  _screen->scanToolDidSendCommand(tool, command);
}

void ScanLinkWatch::scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) {
  answered();
  _screen->scanToolDidReceiveResponse(tool, responses);
}

bool ScanLinkWatch::showsLatestRepliesOnly() const { return _screen->showsLatestRepliesOnly(); }

void ScanLinkWatch::scanToolDidReceiveEveryResponse(ScanTool& tool, const ScanToolResponseList& responses) {
  _screen->scanToolDidReceiveEveryResponse(tool, responses);
}

void ScanLinkWatch::scanToolDidReceiveNonDataReply(ScanTool& tool, const ScanToolCommandPtr& command,
                                                   const std::string& reply) {
  answered();
  _screen->scanToolDidReceiveNonDataReply(tool, command, reply);
}

void ScanLinkWatch::scanToolDidReceiveVoltage(ScanTool& tool, const std::string& voltage) {
  answered();
  _screen->scanToolDidReceiveVoltage(tool, voltage);
}

void ScanLinkWatch::scanToolDidTimeoutOnCommand(ScanTool& tool, const ScanToolCommandPtr& command) {
  _screen->scanToolDidTimeoutOnCommand(tool, command);
}

void ScanLinkWatch::scanToolDidReceiveError(ScanTool& tool, const std::optional<PlatformError>& error) {
  _screen->scanToolDidReceiveError(tool, error);
}
