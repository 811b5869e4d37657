#include "scantool/WifiScanTool.h"

#include <cerrno>
#include <utility>

#include "platform/Log.h"

namespace {
// A command the stream could not take whole is offered again this soon.
constexpr std::chrono::milliseconds kUnsentBytesRetry{20};
}  // namespace

WifiScanTool::~WifiScanTool() { close(); }

void WifiScanTool::getIOStreamsToHostNamedPort(const std::string& host, int port,
                                               std::shared_ptr<InputStream>* inputStream,
                                               std::shared_ptr<OutputStream>* outputStream) {
  StreamPair pair = makeTcpStreamPair(host, port);
  if (inputStream) *inputStream = pair.input;
  if (outputStream) *outputStream = pair.output;
}

StreamPair WifiScanTool::makeStreams() {
  if (_streamPairMaker) return _streamPairMaker();
  StreamPair pair;
  getIOStreamsToHostNamedPort(_host, _port, &pair.input, &pair.output);
  return pair;
}

void WifiScanTool::open() {
  try {
    StreamPair pair = makeStreams();
    _inputStream = pair.input;
    _outputStream = pair.output;
    _reportedStreamEnd = false;
    _firstCommand = nullptr;  // nothing of the previous connection is still due
    _awaited.clear();
    _unsentBytes.clear();
    _sending = nullptr;
    if (_inputStream) _inputStream->open();
    if (_outputStream) _outputStream->open();
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void WifiScanTool::close() {
  try {
    if (_inputStream) _inputStream->close();
    if (_outputStream) _outputStream->close();
    setState(STATE_INITIALIZING);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void WifiScanTool::sendFirstCommandWhenOpen(const ScanToolCommandPtr& command) {
  _firstCommand = command;
  if (!_outputStream || _outputStream->status() != kStreamStatusOpen) return;
  _firstCommand = nullptr;
  sendCommandInitCommand(command, true);
}

void WifiScanTool::getResponse() {
  if (_firstCommand) sendFirstCommandWhenOpen(_firstCommand);
  if (!_unsentBytes.empty()) writeUnsentBytes();
  if (!_inputStream) return;
  if (_inputStream->hasBytesAvailable()) {
    streamHandleEvent(_inputStream.get(), NSStreamEventHasBytesAvailable);
  } else {
    reportStreamEnd();
  }
  giveUpOnSlowReply();
}

void WifiScanTool::reportStreamEnd() {
  // A connection the adapter dropped or that failed is reported once, so the user
  // learns of it instead of watching a scan that has silently stopped.
  StreamStatus status = _inputStream->status();
  if (!_reportedStreamEnd && (status == kStreamStatusAtEnd || status == kStreamStatusError)) {
    _reportedStreamEnd = true;
    streamHandleEvent(_inputStream.get(), status == kStreamStatusAtEnd ? NSStreamEventEndEncountered : NSStreamEventErrorOccurred);
  }
}

void WifiScanTool::giveUpOnSlowReply() {
  if (scanToolState() != STATE_AWAITING_RESPONSE || !_awaited.overdue(pacing().replyTimeLimit)) return;
  ScanToolCommandPtr command = _awaited.take();
  LOG_ERROR("No complete reply to %s in time; moving on", command->description().c_str());
  discardPartialReply();
  setState(STATE_IDLE);
  dispatchDelegate(ScanToolEvent::DidTimeoutOnCommand, command);
}

void WifiScanTool::sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand) {
  if (!_outputStream || !command) return;
  _awaited.clear();
  _sending = initCommand ? nullptr : command;
  Bytes bytes = command->data();
  _unsentBytes.insert(_unsentBytes.end(), bytes.begin(), bytes.end());
  setState(initCommand ? STATE_INITIALIZING : STATE_AWAITING_RESPONSE);
  writeUnsentBytes();
  if (!pacing().fast) scanThreadSleep(pacing().writePause);
}

void WifiScanTool::waitForReply(std::chrono::milliseconds limit) {
  // A closed or failed stream has nothing to wait on: sleep, never spin.
  bool canWait = _inputStream && _inputStream->status() == kStreamStatusOpen && _unsentBytes.empty();
  if (canWait) {
    // One more millisecond, so that the reply is overdue when the wait ends for it.
    auto untilOverdue = _awaited.timeLeft(pacing().replyTimeLimit) + std::chrono::milliseconds(1);
    _inputStream->waitForBytes(std::min(limit, untilOverdue), scanStopWakeFd());
  } else {
    // Bytes still to send go out at the next turn; a closed stream waits for the cancel.
    scanThreadSleep(_unsentBytes.empty() ? limit : std::min(limit, kUnsentBytesRetry));
  }
}

void WifiScanTool::writeUnsentBytes() {
  // A full socket buffer (or a slow line) takes part of a command: the rest goes out
  // as the stream makes room, at the next polls, never lost.
  while (!_unsentBytes.empty() && _outputStream->hasSpaceAvailable()) {
    ssize_t written = _outputStream->write(_unsentBytes.data(), _unsentBytes.size());
    if (written <= 0) break;  // a failed connection is reported by the reads
    _unsentBytes.erase(_unsentBytes.begin(), _unsentBytes.begin() + written);
  }
  // The adapter can only answer once it has the whole command: the wait starts now.
  if (_unsentBytes.empty() && _sending) _awaited.start(std::exchange(_sending, nullptr));
}

void WifiScanTool::streamHandleEvent(Stream* stream, int event) {
  if (stream == nullptr || (stream != _inputStream.get() && stream != _outputStream.get())) {
    LOG_ERROR("Received event for unknown stream");
    return;
  }
  if (stream != _inputStream.get()) return;
  switch (event) {
    case NSStreamEventNone: LOG_INFO("NSStreamEventNone"); break;
    case NSStreamEventOpenCompleted: LOG_INFO("NSStreamEventOpenCompleted"); break;
    case NSStreamEventHasBytesAvailable:
      LOG_INFO("NSStreamEventHasBytesAvailable");
      readAvailableBytes();
      break;
    case NSStreamEventHasSpaceAvailable: LOG_INFO("NSStreamEventHasSpaceAvailable"); break;
    case NSStreamEventErrorOccurred: {
      LOG_ERROR("NSStreamEventErrorOccurred");
      auto error = stream->error();
      if (error) LOG_NSERROR(error->code, error->domain, error->localizedDescription);
      // An adapter that closed while a command was on its way resets the connection
      // instead of ending it; for the user both are the same lost adapter.
      if (error && error->domain == "NSPOSIXErrorDomain" && (error->code == ECONNRESET || error->code == EPIPE)) {
        dispatchDelegate(ScanToolEvent::DidDisconnect);
      } else {
        dispatchDelegate(ScanToolEvent::DidReceiveError, error);
      }
      break;
    }
    case NSStreamEventEndEncountered:
      LOG_INFO("NSStreamEventEndEncountered");
      // The adapter closed the connection: the user must reconnect.
      dispatchDelegate(ScanToolEvent::DidDisconnect);
      break;
    default: break;
  }
}
