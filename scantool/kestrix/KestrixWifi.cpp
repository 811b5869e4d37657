#include "scantool/kestrix/KestrixWifi.h"

#include <cstring>

#include "platform/Log.h"

namespace {

ScanToolCommandPtr commandOf(KestrixCommandCode code) { return std::make_shared<KestrixWifiCommand>(code); }

}  // namespace

ScanToolCommandPtr KestrixWifi::commandForPing() { return commandOf(kKestrixPing); }
ScanToolCommandPtr KestrixWifi::commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid, const OptionalBytes& data) {
  return std::make_shared<KestrixWifiCommand>(kKestrixOBDRequest, service, pid, data);
}
ScanToolCommandPtr KestrixWifi::commandForReadSerialNumber() { return commandOf(kKestrixReadSerialNumber); }
ScanToolCommandPtr KestrixWifi::commandForReadVersionNumber() { return commandOf(kKestrixReadVersionNumber); }
ScanToolCommandPtr KestrixWifi::commandForReadProtocol() { return commandOf(kKestrixReadProtocol); }
ScanToolCommandPtr KestrixWifi::commandForReadChipID() { return commandOf(kKestrixReadChipID); }
ScanToolCommandPtr KestrixWifi::commandForSetAutoSearchMode() { return commandOf(kKestrixSetAutoSearchMode); }
ScanToolCommandPtr KestrixWifi::commandForSetSerialNumber() { return commandOf(kKestrixSetSerialNumber); }
ScanToolCommandPtr KestrixWifi::commandForTestForMultipleECUs() { return commandOf(kKestrixTestForMultipleECUs); }
ScanToolCommandPtr KestrixWifi::commandForStartProtocolSearch() { return commandOf(kKestrixStartProtocolSearch); }
ScanToolCommandPtr KestrixWifi::commandForGetBatteryVoltage() { return commandOf(kKestrixGetBatteryVoltage); }

// --- initialisation -------------------------------------------------------

void KestrixWifi::initScanTool() {
  try {
    LOG_ENTRY();
    LOG_INFO("Initializing KestrixWifi");
    _initState = 0;
    _currentPIDGroup = 0;
    _readBufIndex = 0;
    LOG_INFO("Sending Ping");
    sendFirstCommandWhenOpen(commandForPing());
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void KestrixWifi::readInitResponse() {
  try {
    LOG_ENTRY();
    std::size_t length = readFrame();
    if (length == 0) return;
    handleInitReply(length);
    dropFrame(length);
    if (_initState == KESTRIX_INIT_COMPLETE) {
      setState(STATE_IDLE);
      dispatchDelegate(ScanToolEvent::DidInitialize);
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void KestrixWifi::handleInitReply(std::size_t length) {
  const std::uint8_t* payload = _readBuf + kKestrixReplyHeaderLength;
  std::size_t payloadLength = length - kKestrixReplyHeaderLength;
  switch (_readBuf[0]) {
    case kKestrixPing:
      _initState |= KESTRIX_INIT_PING;
      LOG_INFO("Sending Read Protocol");
      sendCommandInitCommand(commandForReadProtocol(), true);
      break;
    case kKestrixReadProtocol:
      if (payloadLength > 0) setProtocol(kestrixProtocolCode(payload[0]));
      _initState |= KESTRIX_INIT_PROTOCOL;
      LOG_INFO("Sending Read Version");
      sendCommandInitCommand(commandForReadVersionNumber(), true);
      break;
    case kKestrixReadVersionNumber:
      _initState |= KESTRIX_INIT_VERSION;
      LOG_INFO("Sending Read Serial Number");
      sendCommandInitCommand(commandForReadSerialNumber(), true);
      break;
    case kKestrixReadSerialNumber:
      _initState |= KESTRIX_INIT_SERIAL_NUMBER;
      LOG_INFO("Sending Supported PIDs Request");
      _currentPIDGroup = 0;
      sendCommandInitCommand(commandForGenericOBDPidData(kScanToolModeRequestCurrentPowertrainDiagnosticData, 0, std::nullopt), true);
      break;
    case kKestrixOBDRequest: handleSupportedPIDReply(length); break;
    case kKestrixStartProtocolSearch:
      // The search's answer names the protocol the adapter now speaks with the car.
      if (payloadLength > 0 && kestrixProtocolCode(payload[0]) != 0) setProtocol(kestrixProtocolCode(payload[0]));
      _initState |= KESTRIX_INIT_PROTOCOL_SEARCH;
      dispatchDelegate(ScanToolEvent::DidConnect);
      LOG_INFO("Sending Read Chip ID");
      sendCommandInitCommand(commandForReadChipID(), true);
      break;
    case kKestrixReadChipID: _initState |= KESTRIX_INIT_CHIP_ID; break;
    default: LOG_ERROR("Unexpected reply to command %d during initialization", _readBuf[0]); break;
  }
}

void KestrixWifi::handleSupportedPIDReply(std::size_t length) {
  if (_readBuf[1] != kKestrixAck) {
    LOG_ERROR("Supported PIDs request refused (group $%02X)", static_cast<unsigned>(_currentPIDGroup));
  } else if (auto records = parseFrame(length)) {
    bool more = buildSupportedSensorListForPidGroup(records->front()->data().value_or(Bytes{}), _currentPIDGroup);
    LOG_DEBUG("More PIDs: %s", more ? "YES" : "NO");
    if (more && _currentPIDGroup + 0x20 <= kScanToolHighestPIDGroup) {
      _currentPIDGroup += 0x20;
      sendCommandInitCommand(
          commandForGenericOBDPidData(kScanToolModeRequestCurrentPowertrainDiagnosticData,
                                      static_cast<std::uint8_t>(_currentPIDGroup.load()), std::nullopt),
          true);
      return;
    }
  }
  // The search is over (or the car gave no usable answer): go on with what we have.
  _currentPIDGroup = 0;
  LOG_INFO("Sending Start Protocol Search");
  sendCommandInitCommand(commandForStartProtocolSearch(), true);
}

// --- replies while polling ------------------------------------------------

void KestrixWifi::readDataResponse() {
  try {
    LOG_ENTRY();
    std::size_t length = readFrame();
    if (length == 0) return;
    setState(STATE_PROCESSING_RESPONSE);
    replyArrived();
    if (_readBuf[0] == kKestrixOBDRequest) {
      std::optional<ScanToolResponseList> records = parseFrame(length);
      if (records && useLocation()) {
        auto position = currentLocation();
        for (auto& record : *records) record->updateLocation(position);
      }
      dispatchDelegate(ScanToolEvent::DidReceiveResponse, records);
    } else {
      LOG_ERROR("Ignoring reply to command %d while polling", _readBuf[0]);
    }
    dropFrame(length);
    setState(STATE_IDLE);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    _readBufIndex = 0;
    setState(STATE_IDLE);
  }
}

std::optional<ScanToolResponseList> KestrixWifi::parseFrame(std::size_t length) {
  if (!_parser) _parser = std::make_unique<KestrixWifiResponseParser>(_readBuf, length);
  else _parser->setBytes(_readBuf, length);
  return _parser->parseResponse(scanToolProtocol());
}

// --- framing ---------------------------------------------------------------

std::size_t KestrixWifi::readFrame() {
  if (_inputStream && _readBufIndex < sizeof _readBuf) {
    ssize_t count = _inputStream->read(_readBuf + _readBufIndex, sizeof _readBuf - _readBufIndex);
    if (count > 0) _readBufIndex += static_cast<std::size_t>(count);
  }
  if (_readBufIndex < kKestrixReplyHeaderLength) return 0;
  std::size_t length = kKestrixReplyHeaderLength + _readBuf[2];
  return _readBufIndex >= length ? length : 0;  // a frame is at most 258 bytes: it always fits
}

void KestrixWifi::dropFrame(std::size_t length) {
  std::memmove(_readBuf, _readBuf + length, _readBufIndex - length);
  _readBufIndex -= length;
}

// --- transport hooks -------------------------------------------------------

void KestrixWifi::discardPartialReply() { _readBufIndex = 0; }

void KestrixWifi::readAvailableBytes() {
  switch (scanToolState()) {
    case STATE_INITIALIZING: readInitResponse(); break;
    case STATE_IDLE:
    case STATE_AWAITING_RESPONSE: readDataResponse(); break;
    default: LOG_ERROR("Received bytes in state: %d", scanToolState()); break;
  }
}
