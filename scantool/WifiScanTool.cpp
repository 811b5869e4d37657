#include "scantool/WifiScanTool.h"

#include "platform/Log.h"

WifiScanTool::~WifiScanTool() { close(); }

void WifiScanTool::getIOStreamsToHostNamedPort(const std::string& host, int port,
                                               std::shared_ptr<InputStream>* inputStream,
                                               std::shared_ptr<OutputStream>* outputStream) {
  StreamPair pair = makeTcpStreamPair(host, port);
  if (inputStream) *inputStream = pair.input;
  if (outputStream) *outputStream = pair.output;
}

void WifiScanTool::open() {
  try {
    if (_streamPairMaker) {
      StreamPair pair = _streamPairMaker();
      _inputStream = pair.input;
      _outputStream = pair.output;
    } else {
      getIOStreamsToHostNamedPort(_host, _port, &_inputStream, &_outputStream);
    }
    _reportedStreamEnd = false;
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
  if (initCommand) _awaited.clear();
  else _awaited.start(command);
  Bytes bytes = command->data();
  _outputStream->write(bytes.data(), bytes.size());  // one write; a short write is not retried
  setState(initCommand ? STATE_INITIALIZING : STATE_AWAITING_RESPONSE);
  scanThreadSleep(pacing().writePause);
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
      dispatchDelegate(ScanToolEvent::DidReceiveError, error);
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
