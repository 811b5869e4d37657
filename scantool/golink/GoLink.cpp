#include "scantool/golink/GoLink.h"

#include <cstring>

#include "platform/Log.h"
#include "scantool/golink/GoLinkResponseParser.h"

const int _golink_protocol_map[kGoLinkBusTypeCount] = {
    kScanToolProtocolCAN11bit500KB,       kScanToolProtocolCAN29bit500KB,       kScanToolProtocolCAN11bit250KB,
    kScanToolProtocolCAN29bit250KB,       kScanToolProtocolJ1850VPW,            kScanToolProtocolJ1850PWM,
    kScanToolProtocolKWP2000FastInit,     kScanToolProtocolKWP2000SlowInit,     kScanToolProtocolISO9141Keywords0808,
    kScanToolProtocolISO9141Keywords9494,
};

namespace {
constexpr std::uint8_t kEngineSpeedPID = 0x0C;
}

ScanToolCommandPtr GoLink::commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid, const OptionalBytes& data) {
  return GoLinkCommand::commandForModePidData(service, pid, data);
}

ScanToolCommandPtr GoLink::commandForInitState(int step) {
  switch (step) {
    case GOLINK_INIT_STATE_BUS_TYPE: return GoLinkCommand::commandForReadProtocol();
    case GOLINK_INIT_STATE_PID_SEARCH:
      return GoLinkCommand::commandForModePidData(kScanToolModeRequestCurrentPowertrainDiagnosticData, _currentPIDGroup,
                                                  std::nullopt);
    default: return nullptr;
  }
}

void GoLink::clearBuffer() {
  std::memset(_readBuf, 0, sizeof _readBuf);
  _readBufLength = 0;
}

void GoLink::initScanTool() {
  LOG_INFO("*** Initializing GoLink ***");
  setState(STATE_INITIALIZING);
  _initState = GOLINK_INIT_STATE_BUS_TYPE;
  _currentPIDGroup = 0;
  _sendRPM = false;
  _awaited.clear();
  clearBuffer();
  sendCommandInitCommand(commandForInitState(GOLINK_INIT_STATE_BUS_TYPE), true);
}

void GoLink::handleReadData() {
  LOG_ENTRY();
  if (!_session) return;
  InputStream& input = *_session->inputStream();
  while (input.hasBytesAvailable() && _readBufLength < sizeof _readBuf) {
    ssize_t count = input.read(_readBuf + _readBufLength, sizeof _readBuf - _readBufLength);
    if (count <= 0) break;
    _readBufLength += static_cast<std::size_t>(count);
    LOG_DEBUG("Read %d bytes from EASession inputStream", static_cast<int>(_readBufLength));
    if (_readBufLength == sizeof _readBuf) {
      LOG_ERROR("Error, overflow into _readBuf ** _readBufLength=%d", static_cast<int>(_readBufLength));
      discardInput();
      break;
    }
  }
  LOG_DEBUG("_readBufLength = %d  ** _readBuf[] = %s", static_cast<int>(_readBufLength),
            hexString(Bytes(_readBuf, _readBuf + _readBufLength)).c_str());
  LOG_DEBUG("Frame Type = 0x%04X", _readBuf[0]);
  LOG_DEBUG("header->length = %d", _readBuf[2]);

  bool initializing = scanToolState() == STATE_INITIALIZING;
  if (std::size_t missing = bytesMissing()) {
    // A frame split across reads: keep what came, the rest follows.
    LOG_DEBUG("Incomplete Frame, %d more bytes to come", static_cast<int>(missing));
    if (!initializing) setState(STATE_AWAITING_RESPONSE);
    return;
  }
  LOG_INFO("GOLINK_FRAME_COMPLETE");
  if (!initializing) setState(STATE_PROCESSING_RESPONSE);
  _awaited.clear();

  switch (_readBuf[0]) {
    case kGoLinkFrameError:
      LOG_ERROR("ERROR FRAME");
      processErrorFrame(_readBuf);
      break;
    case kGoLinkFrameData:
      LOG_INFO("DATA FRAME");
      processDataFrameLength(_readBuf, _readBufLength);
      break;
    case kGoLinkFrameSystem:
      LOG_INFO("SYSTEM FRAME");
      processSystemFrame(_readBuf);
      break;
    default: LOG_ERROR("Received unknown GoLink frame type"); break;
  }
  clearBuffer();

  if (scanToolState() == STATE_INITIALIZING) {
    if (_initState == GOLINK_INIT_STATE_SEARCH_DONE) {
      LOG_DEBUG("*** Init Complete ***");
      _initState = GOLINK_INIT_STATE_BUS_TYPE;
      _currentPIDGroup = 0;
      LOG_INFO("*** STATE_IDLE ***");
      setState(STATE_IDLE);
      dispatchDelegate(ScanToolEvent::DidInitialize);
    } else {
      sendCommandInitCommand(commandForInitState(_initState), true);
    }
    return;
  }
  if (scanCancelled()) return;
  sendNextCommand();
}

std::size_t GoLink::bytesMissing() const {
  if (_readBufLength == 0) return kGoLinkHeaderLength;
  std::size_t at = 0;
  while (at < _readBufLength) {  // every frame held must be whole, the last one too
    if (_readBufLength - at < kGoLinkHeaderLength) return kGoLinkHeaderLength - (_readBufLength - at);
    std::size_t frameLength = kGoLinkHeaderLength + _readBuf[at + 2];
    if (_readBufLength - at < frameLength) return frameLength - (_readBufLength - at);
    at += frameLength;
  }
  return 0;
}

void GoLink::discardInput() {
  clearBuffer();
  if (!_session) return;
  std::uint8_t sink[64];
  InputStream& input = *_session->inputStream();
  while (input.hasBytesAvailable() && input.read(sink, sizeof sink) > 0) {
  }
}

void GoLink::sendNextCommand() {
  LOG_INFO("*** STATE_IDLE ***");
  setState(STATE_IDLE);
  ScanToolCommandPtr command = dequeueCommand();
  if (!command) return;
  // Engine speed goes out only on every other turn that it comes up; that is the live
  // data's rotation: a freeze frame's engine speed (02 0C) must go out when asked.
  if (command->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData && command->pid() == kEngineSpeedPID) {
    if (!_sendRPM) command = dequeueCommand();
    _sendRPM = !_sendRPM;
  }
  if (!command) return;
  _awaited.start(command);
  setState(STATE_AWAITING_RESPONSE);
  sendCommandInitCommand(command, false);
}

void GoLink::eventLoopDidTurn() {
  if (scanCancelled() || scanToolState() == STATE_INITIALIZING) return;
  if (_awaited.overdue(pacing().replyTimeLimit)) {
    ScanToolCommandPtr command = _awaited.take();
    LOG_ERROR("No reply to %s in time; moving on", command->description().c_str());
    if (_readBufLength > 0) LOG_ERROR("Incomplete Frame dropped (%d bytes)", static_cast<int>(_readBufLength));
    clearBuffer();
    dispatchDelegate(ScanToolEvent::DidTimeoutOnCommand, command);
    sendNextCommand();
    return;
  }
  if (!_awaited.active() && scanToolState() == STATE_IDLE) sendNextCommand();
}

void GoLink::processSystemFrame(const std::uint8_t* frame) {
  LOG_DEBUG("systemFrame->requestType = 0x%02X", frame[3]);
  if (frame[2] < kGoLinkSystemFrameLength || frame[3] != kGoLinkSystemBusType) {
    LOG_ERROR(" *** UNKNOWN GOLINK SYSTEM STATUS ***");
    return;
  }
  LOG_INFO("PROTOCOL MESSAGE");
  if (scanToolState() != STATE_INITIALIZING) return;
  std::uint8_t busType = frame[4];
  setProtocol(busType < kGoLinkBusTypeCount ? _golink_protocol_map[busType] : kScanToolProtocolNone);
  LOG_DEBUG("Found protocol: %s", stringForProtocol(scanToolProtocol()).c_str());
  _initState = GOLINK_INIT_STATE_PID_SEARCH;
}

void GoLink::processErrorFrame(const std::uint8_t* frame) {
  if (frame[2] < 1) {
    LOG_ERROR(" *** UNKNOWN GOLINK ERROR STATUS ***");
    return;
  }
  // The request's service and PID follow the status; a short frame names none.
  bool namesRequest = frame[2] >= kGoLinkErrorFrameLength;
  std::uint8_t service = namesRequest ? frame[7] : 0;
  std::uint8_t pid = namesRequest ? frame[8] : 0;
  switch (frame[3]) {
    case kGoLinkErrorSleep:
      LOG_INFO("*** SLEEP IN 2-SECONDS ***");
      dispatchDelegate(ScanToolEvent::WillSleep);
      break;
    case kGoLinkErrorOverrun: LOG_ERROR("*** BUFFER REQUEST OVERRUN FOR PID %d ***", pid); break;
    case kGoLinkErrorNoResponse:
      LOG_ERROR("*** NO RESPONSE FOR PID %d ***", pid);
      if (auto command = GoLinkCommand::commandForModePidData(service, pid, std::nullopt)) {
        dispatchDelegate(ScanToolEvent::DidTimeoutOnCommand, ScanToolCommandPtr(command));
      }
      break;
    default: LOG_ERROR(" *** UNKNOWN GOLINK ERROR STATUS ***"); break;
  }
}

void GoLink::processDataFrameLength(const std::uint8_t* bytes, std::size_t length) {
  try {
    GoLinkResponseParser parser(const_cast<std::uint8_t*>(bytes), length);
    std::optional<ScanToolResponseList> records = parser.parseResponse(scanToolProtocol());
    if (!records || records->empty()) return;
    LOG_DEBUG("Received %d responses", static_cast<int>(records->size()));
    if (useLocation()) {
      auto position = currentLocation();
      for (auto& record : *records) record->updateLocation(position);
    }
    if (scanToolState() != STATE_INITIALIZING || _initState != GOLINK_INIT_STATE_PID_SEARCH) {
      dispatchDelegate(ScanToolEvent::DidReceiveResponse, records);
      return;
    }
    std::uint8_t pid = bytes[4];
    if (pid % 0x20 != 0 || pid > kScanToolHighestPIDGroup) {
      LOG_ERROR("Received erroneous PID during init search ($%02X)", pid);
      return;
    }
    // The car's first answer is the sign that the adapter reaches it.
    if (_currentPIDGroup == 0) dispatchDelegate(ScanToolEvent::DidConnect);
    bool more = buildSupportedSensorListForPidGroup(records->front()->data().value_or(Bytes{}), _currentPIDGroup);
    LOG_DEBUG("More PIDs: %s", more ? "YES" : "NO");
    if (more) {
      _currentPIDGroup += 0x20;
      if (_currentPIDGroup > kScanToolHighestPIDGroup) {
        _initState *= 2;
        _currentPIDGroup = 0;
      }
    } else {
      _initState *= 2;
      _currentPIDGroup = 0;
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}
