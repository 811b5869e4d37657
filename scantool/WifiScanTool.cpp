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
    getIOStreamsToHostNamedPort(_host, _port, &_inputStream, &_outputStream);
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
