#include "scantool/elm327/ELM327.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/Log.h"
#include "scantool/NegativeResponse.h"
#include "scantool/elm327/ELM327ReplyShapes.h"
#include "scantool/MultiPidReply.h"
#include "scantool/PidDataLength.h"

const int _elm_protocol_map[13] = {
    kScanToolProtocolNone,          kScanToolProtocolJ1850PWM,        kScanToolProtocolJ1850VPW,
    kScanToolProtocolISO9141Keywords0808, kScanToolProtocolKWP2000SlowInit, kScanToolProtocolKWP2000FastInit,
    kScanToolProtocolCAN11bit500KB, kScanToolProtocolCAN29bit500KB,   kScanToolProtocolCAN11bit250KB,
    kScanToolProtocolCAN29bit250KB, kScanToolProtocolCAN29bit250KB,   kScanToolProtocolNone,
    kScanToolProtocolNone,
};

namespace {

// The most PIDs one service 01 request may ask for.
constexpr std::size_t kElm327MaxPidsPerRequest = 6;

// How long initialisation waits for the connection before it lets the polls send the reset.
constexpr std::chrono::milliseconds kOpenWait{1000};

// Equal ignoring letter case and blanks: "ATE0" is an echo of "AT E0".
bool sameCommand(const char* a, std::size_t aLength, const std::string& b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < aLength && a[i] == ' ') ++i;
    while (j < b.size() && b[j] == ' ') ++j;
    if (i == aLength || j == b.size()) return i == aLength && j == b.size();
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[j]))) return false;
    ++i;
    ++j;
  }
}

bool elm327ContainsText(const std::uint8_t* bytes, std::size_t length, std::string_view text) {
  return std::string_view(reinterpret_cast<const char*>(bytes), length).find(text) != std::string_view::npos;
}

}  // namespace

std::shared_ptr<ELM327Command> ELM327::commandForInitState(int state, unsigned pidGroup) {
  switch (state) {
    case ELM327_INIT_STATE_RESET: return ELM327Command::commandForReset();
    case ELM327_INIT_STATE_ECHO_OFF: return ELM327Command::commandForEchoOff();
    case ELM327_INIT_STATE_VERSION: return ELM327Command::commandForReadVersionID();
    case ELM327_INIT_STATE_PID_SEARCH:
      return ELM327Command::commandForOBD2PidData(kScanToolModeRequestCurrentPowertrainDiagnosticData, pidGroup, std::nullopt);
    case ELM327_INIT_STATE_PROTOCOL: return ELM327Command::commandForReadProtocol();
    case ELM327_INIT_STATE_ADAPTIVE_TIMING: return ELM327Command::commandForAdaptiveTiming();
    case ELM327_INIT_STATE_SPACES_OFF: return ELM327Command::commandForSpacesOff();
    default: return nullptr;
  }
}

ScanToolCommandPtr ELM327::commandForGetBatteryVoltage() { return ELM327Command::commandForReadVoltage(); }
ScanToolCommandPtr ELM327::commandForReadProtocol() { return ELM327Command::commandForReadProtocol(); }
ScanToolCommandPtr ELM327::commandForReadVersionNumber() { return ELM327Command::commandForReadVersionID(); }
ScanToolCommandPtr ELM327::commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid, const OptionalBytes& data) {
  bool counted = service == kScanToolModeRequestCurrentPowertrainDiagnosticData;
  return ELM327Command::commandForOBD2PidData(service, pid, data, counted ? responseCountFor({pid}) : 0u);
}

unsigned ELM327::responseCountFor(const std::vector<std::uint8_t>& pids) const {
  if (!pacing().fast || _responseCountRefused) return 0;
  unsigned most = 0;
  for (std::uint8_t pid : pids) {
    if (_unitsAnswering[pid] == 0) return 0;
    most = std::max<unsigned>(most, _unitsAnswering[pid]);
  }
  return most;
}

bool ELM327::multiPidRequestsWork() const {
  return pacing().fast && !_multiPidRefused && ScanTool::isCANProtocol(scanToolProtocol());
}

ScanToolCommandPtr ELM327::commandForTargetPid(std::uint8_t pid) {
  std::vector<std::uint8_t> pids{pid};
  auto mayJoin = [&pids](std::uint8_t next) {
    return service01DataLength(next).has_value() && std::find(pids.begin(), pids.end(), next) == pids.end();
  };
  if (multiPidRequestsWork() && service01DataLength(pid)) {
    while (pids.size() < kElm327MaxPidsPerRequest) {
      std::optional<std::uint8_t> next = takeNextSensorIf(mayJoin);
      if (!next) break;
      pids.push_back(*next);
    }
  }
  if (pids.size() == 1) return ScanTool::commandForTargetPid(pid);
  return ELM327Command::commandForPidList(pids, responseCountFor(pids));
}

ScanToolCommandPtr ELM327::commandForCustomRequest(const ScanToolCustomRequest& request, std::size_t index) {
  return ELM327Command::commandForCustomRequest(request, index);
}

std::string ELM327::defaultHeader() const {
  switch (scanToolProtocol()) {
    case kScanToolProtocolCAN11bit250KB:
    case kScanToolProtocolCAN11bit500KB: return "7DF";
    case kScanToolProtocolCAN29bit250KB:
    case kScanToolProtocolCAN29bit500KB: return "18DB33F1";
    case kScanToolProtocolJ1850PWM: return "616AF1";
    case kScanToolProtocolJ1850VPW:
    case kScanToolProtocolISO9141Keywords0808:
    case kScanToolProtocolISO9141Keywords9494: return "686AF1";
    case kScanToolProtocolKWP2000FastInit:
    case kScanToolProtocolKWP2000SlowInit: return "C133F1";
    default: return "";
  }
}

bool ELM327::sendHeaderChangeFirst(const ScanToolCommandPtr& command) {
  auto request = std::dynamic_pointer_cast<ELM327Command>(command);
  if (!request) return false;
  std::string wanted = request->header().value_or("");
  if (wanted == _adapterHeader) return false;
  std::string header = wanted.empty() ? defaultHeader() : wanted;
  if (header.empty()) {  // no bus known to go back to: the adapter keeps what it has
    _adapterHeader = wanted;
    return false;
  }
  _headerChange = HeaderChange{wanted, command};
  auto setHeader = ELM327Command::commandForSetHeader(header);
  _lastCommandText = setHeader->description();
  _lastRequest = nullptr;
  WifiScanTool::sendCommandInitCommand(setHeader, false);
  return true;
}

void ELM327::readHeaderReply() {
  try {
    Framing framing = readAndFrame(false);
    if (framing == Framing::Incomplete || framing == Framing::NothingRead) {
      setState(STATE_AWAITING_RESPONSE);
      return;
    }
    setState(STATE_PROCESSING_RESPONSE);
    replyArrived();
    HeaderChange change = std::move(*_headerChange);
    _headerChange.reset();
    bool taken = framing == Framing::Complete && elm327shapes::isOk(replyText());
    std::string said = framing == Framing::Complete ? nonDataReplyText() : std::string();
    clearBuffer();
    setState(STATE_IDLE);
    if (taken || change.header.empty()) {
      // An adapter that will not go back to its own header leaves nothing better to do.
      if (!taken) LOG_ERROR("The adapter did not set its own header back (%s)", said.c_str());
      _adapterHeader = change.header;
      sendCommandInitCommand(change.then, false);
      return;
    }
    LOG_ERROR("The adapter refused header %s (%s)", change.header.c_str(), said.c_str());
    dispatchDelegate(ScanToolEvent::DidReceiveNonDataReply, ScanToolNonDataReply{change.then, said});
    dispatchDelegate(ScanToolEvent::DidReceiveResponse, std::optional<ScanToolResponseList>{});
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    clearBuffer();
    setState(STATE_INITIALIZING);
  }
}

void ELM327::learnUnitCount(const std::optional<ScanToolResponseList>& records) {
  if (!_lastRequest || _lastRequest->mode() != kScanToolModeRequestCurrentPowertrainDiagnosticData) return;
  if (isErrorReply() && _lastRequest->expectedReplies() > 0) {
    LOG_INFO("The adapter refuses response counts; sending requests without them");
    _responseCountRefused = true;
    return;
  }
  if (!records) return;
  for (std::uint8_t pid : _lastRequest->pids()) {
    auto units = static_cast<std::uint8_t>(std::count_if(records->begin(), records->end(), [&](const auto& record) {
      return record->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData && record->pid() == pid;
    }));
    // More units than counted: one came late, so the count was too low.
    if (units > _unitsAnswering[pid]) _unitsAnswering[pid] = std::min<std::uint8_t>(units, 15);
  }
}

bool ELM327::splitMultiPidReply(std::optional<ScanToolResponseList>& records, const std::string& nonDataText) {
  const std::vector<std::uint8_t>& asked = _lastRequest->pids();
  std::string problem = records ? nonDataText : (nonDataText.empty() ? "no reply" : nonDataText);
  ScanToolResponseList split;
  for (const auto& record : records ? *records : ScanToolResponseList{}) {
    if (!problem.empty()) break;
    MultiPidSplit pieces = splitMultiPidMessage(record->rawData().value_or(Bytes{}), asked);
    problem = pieces.problem;
    for (auto& piece : pieces.answers) {
      auto one = std::make_shared<ScanToolResponse>(*record);
      Bytes raw{0x41, piece.pid};
      raw.insert(raw.end(), piece.data.begin(), piece.data.end());
      one->setRawData(std::move(raw));
      one->setPid(piece.pid);
      one->setData(std::move(piece.data));
      split.push_back(std::move(one));
    }
  }
  if (problem.empty()) {
    records = std::move(split);
    return true;
  }
  // A "?" to a request with a response count may refuse the count alone: that is learnt
  // first, and the PID list is tried again later without it.
  if (!(isErrorReply() && _lastRequest->expectedReplies() > 0)) {
    LOG_INFO("Several PIDs per request do not work here (%s: %s); asking one PID per request",
             _lastCommandText.c_str(), problem.c_str());
    _multiPidRefused = true;
  }
  for (std::uint8_t pid : asked) {
    enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestCurrentPowertrainDiagnosticData, pid, std::nullopt));
  }
  return false;
}

void ELM327::clearBuffer() {
  std::memset(_readBuf, 0, sizeof _readBuf);
  _readBufLength = 0;
}

// --- initialisation -------------------------------------------------------

void ELM327::initScanTool() {
  try {
    LOG_ENTRY();
    LOG_INFO("Initializing ELM327");
    clearBuffer();
    _discardingOverlongReply = false;
    setState(STATE_INITIALIZING);
    _initState = ELM327_INIT_STATE_RESET;
    _currentPIDGroup = 0;
    _unitsAnswering.fill(0);  // another car, or the same with other units awake
    _responseCountRefused = false;
    _multiPidRefused = false;
    _adapterHeader.clear();  // the reset sets the adapter's own header
    _headerChange.reset();
    auto statusOf = [](const auto& stream) { return stream ? static_cast<unsigned>(stream->status()) : 0u; };
    LOG_DEBUG("_inputStream status = %08X", statusOf(_inputStream));
    LOG_DEBUG("_outputStream status = %08X", statusOf(_outputStream));

    // Wait for the connection; give up early on a failed one or a cancelled scan.
    auto deadline = std::chrono::steady_clock::now() + kOpenWait;
    for (;;) {
      unsigned in = statusOf(_inputStream), out = statusOf(_outputStream);
      if (in == kStreamStatusOpen || out == kStreamStatusOpen) break;
      bool failed = in == kStreamStatusError || in == kStreamStatusClosed || in == kStreamStatusNotOpen ||
                    out == kStreamStatusError;
      if (failed || scanCancelled()) return;
      if (std::chrono::steady_clock::now() >= deadline) break;  // a slow connection: a later poll sends it
      scanThreadSleep(std::chrono::milliseconds(10));
    }
    LOG_INFO("Sending Reset");
    reportInitialisationStep();
    sendFirstCommandWhenOpen(ELM327Command::commandForReset());
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void ELM327::sendInitCommand() {
  reportInitialisationStep();
  sendCommandInitCommand(commandForInitState(_initState, _currentPIDGroup), true);
}

void ELM327::reportInitialisationStep() {
  switch (_initState) {
    case ELM327_INIT_STATE_RESET: return initialisationReachedStep(0, "adapter reset");
    case ELM327_INIT_STATE_ECHO_OFF: return initialisationReachedStep(1, "echo off");
    case ELM327_INIT_STATE_ADAPTIVE_TIMING: return initialisationReachedStep(2, "adaptive timing");
    case ELM327_INIT_STATE_SPACES_OFF: return initialisationReachedStep(2, "spaces off");
    case ELM327_INIT_STATE_VERSION: return initialisationReachedStep(3, "adapter identification");
    case ELM327_INIT_STATE_PID_SEARCH:
      // The first request of a session makes the adapter look for the car's bus.
      return initialisationReachedStep(4 + static_cast<int>(_currentPIDGroup / 0x20),
                                       _currentPIDGroup == 0 ? "protocol search" : "supported-PID list");
    case ELM327_INIT_STATE_PROTOCOL: return initialisationReachedStep(7, "protocol number");
    default: return;
  }
}

bool ELM327::initialisationReplyUnderWay() const {
  return elm327ContainsText(_readBuf, _readBufLength, "SEARCHING") || elm327ContainsText(_readBuf, _readBufLength, "BUS INIT");
}

void ELM327::readInitResponse() {
  try {
    LOG_ENTRY();
    Framing framing = readAndFrame(true);
    if (framing == Framing::Incomplete || framing == Framing::NothingRead) return;
    bool optionalStep = _initState == ELM327_INIT_STATE_ADAPTIVE_TIMING || _initState == ELM327_INIT_STATE_SPACES_OFF;
    if (framing == Framing::Discarded || framing == Framing::Malformed || (isErrorReply() && !optionalStep)) {
      startInitialisationAgain();
    } else {
      handleInitReply();
    }
    clearBuffer();
    if (_initState == ELM327_INIT_STATE_COMPLETE) {
      LOG_DEBUG("Init Complete");
      _initState = ELM327_INIT_STATE_COMPLETE_IDLE;
      setState(STATE_IDLE);
      dispatchDelegate(ScanToolEvent::DidInitialize);
    } else {
      sendInitCommand();
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void ELM327::startInitialisationAgain() {
  LOG_ERROR("Error response from ELM327 (state=%d): %s", _initState, replyText().c_str());
  _initState = ELM327_INIT_STATE_RESET;
  _currentPIDGroup = 0;
  setState(STATE_INITIALIZING);
}

// A reply of another shape than the step asked for (the answer to an earlier command,
// say) is an error reply: the sequence starts over rather than storing it.
void ELM327::refuseInitReply() {
  LOG_ERROR("Reply of the wrong kind for initialization step %d", _initState);
  startInitialisationAgain();
}

void ELM327::handleInitReply() {
  std::string_view text(reinterpret_cast<const char*>(_readBuf), _readBufLength);
  switch (_initState) {
    case ELM327_INIT_STATE_RESET:
      if (!elm327shapes::isIdentification(text)) return refuseInitReply();
      _initState = ELM327_INIT_STATE_ECHO_OFF;
      dispatchDelegate(ScanToolEvent::DidConnect);
      break;
    case ELM327_INIT_STATE_ECHO_OFF:
      // The echo of "AT E0" is already gone from the text; "OK" is the adapter taking it.
      if (!elm327shapes::isOk(text)) return refuseInitReply();
      // Fast pacing lets the adapter shorten its wait for further units to what they take.
      _initState = pacing().fast ? ELM327_INIT_STATE_ADAPTIVE_TIMING : ELM327_INIT_STATE_VERSION;
      break;
    case ELM327_INIT_STATE_ADAPTIVE_TIMING:
      if (!elm327shapes::isOk(text) && text != "?") return refuseInitReply();  // a clone without it: fine
      // Hex without spaces is a quarter fewer bytes per value; the parser reads both layouts.
      _initState = isSerialLine() ? ELM327_INIT_STATE_SPACES_OFF : ELM327_INIT_STATE_VERSION;
      break;
    case ELM327_INIT_STATE_SPACES_OFF:
      if (!elm327shapes::isOk(text) && text != "?") return refuseInitReply();
      _initState = ELM327_INIT_STATE_VERSION;
      break;
    case ELM327_INIT_STATE_VERSION:
      if (!elm327shapes::isIdentification(text)) return refuseInitReply();
      _initState = ELM327_INIT_STATE_PID_SEARCH;
      break;
    case ELM327_INIT_STATE_PID_SEARCH: {
      std::optional<ScanToolResponseList> records;
      parseInto(kScanToolProtocolNone, records);
      if (!records || records->empty()) {
        // "SEARCHING...", "UNABLE TO CONNECT" and the like: ask again, and say what the adapter said.
        dispatchDelegate(ScanToolEvent::DidReceiveNonDataReply, ScanToolNonDataReply{nullptr, nonDataReplyText()});
        break;
      }
      if (!elm327shapes::isBitmapReply(*records, _currentPIDGroup)) return refuseInitReply();
      bool more = false;
      bool firstRecord = true;
      for (const auto& record : *records) {
        // Every control unit's answer adds to the list: only the first starts it anew.
        bool groupSaysMore = buildSupportedSensorListForPidGroup(record->data().value_or(Bytes{}), _currentPIDGroup,
                                                                 _currentPIDGroup == 0 && firstRecord);
        firstRecord = false;
        LOG_DEBUG("More PIDs: %s", groupSaysMore ? "YES" : "NO");
        more = more || groupSaysMore;
      }
      if (more && _currentPIDGroup + 0x20 <= kScanToolHighestPIDGroup) {
        _currentPIDGroup += 0x20;
      } else {
        _initState = ELM327_INIT_STATE_PROTOCOL;
        _currentPIDGroup = 0;
      }
      break;
    }
    case ELM327_INIT_STATE_PROTOCOL: {
      std::optional<int> number = elm327shapes::protocolNumber(text);
      if (!number) return refuseInitReply();
      setProtocol(*number <= 12 ? _elm_protocol_map[*number] : kScanToolProtocolNone);
      if (scanToolProtocol() != kScanToolProtocolNone) _initState = ELM327_INIT_STATE_COMPLETE;
      break;
    }
    default:
      break;
  }
}

// --- replies while polling ------------------------------------------------

void ELM327::parseInto(std::int32_t protocol, std::optional<ScanToolResponseList>& records) {
  if (!_parser) _parser = ELM327ResponseParser::initWithBytesLength(_readBuf, _readBufLength);
  else _parser->setBytes(_readBuf, _readBufLength);
  records = _parser->parseResponse(protocol);
}

std::string ELM327::nonDataReplyText() const {
  std::string text = replyText();
  std::string last, line;
  text.resize(::strnlen(text.c_str(), text.size()));  // the parser ends the text early with a NUL
  for (char c : text + "\r") {
    if (c == '\r' || c == '\n' || c == '>') {
      if (!line.empty()) last = line;
      line.clear();
    } else if (line.size() < 64) {
      line += c;
    }
  }
  while (!last.empty() && last.back() == ' ') last.pop_back();
  return last;
}

void ELM327::readDataResponse() {
  try {
    LOG_ENTRY();
    Framing framing = readAndFrame(true);
    if (framing == Framing::Incomplete || framing == Framing::NothingRead) {
      setState(STATE_AWAITING_RESPONSE);
      return;
    }
    setState(STATE_PROCESSING_RESPONSE);
    std::optional<ScanToolResponseList> records;
    std::string nonDataText;
    if (framing == Framing::Discarded || framing == Framing::Malformed) {
      // Too long to hold, or malformed: reported as a reply without data, and polling goes on.
      nonDataText = framing == Framing::Discarded ? kScanToolReplyTooLongText : kScanToolMalformedReplyText;
    } else if (isErrorReply()) {
      // The adapter did not understand this one request: report it as a reply
      // without data and go on polling, rather than falling silent.
      LOG_ERROR("Error response from ELM327 (state=%d): %s", _initState, replyText().c_str());
      nonDataText = nonDataReplyText();
    } else {
      parseInto(scanToolProtocol(), records);
      if (records && settleNegativeResponses(*records, _lastRequest)) {
        // "7F xx 78": the unit is still working; its answer is due within the reply time limit.
        LOG_INFO("Response pending for %s; waiting for the final reply", _lastCommandText.c_str());
        clearBuffer();
        setState(STATE_AWAITING_RESPONSE);
        if (keepBytesAfterPrompt()) readDataResponse();
        return;
      }
      if (records && useLocation()) {
        auto position = currentLocation();
        for (auto& record : *records) record->updateLocation(position);
      }
      // A line that is no data ("BUFFER FULL" after the last whole line) beside the records
      // means the reply was not read whole; with no records it is the adapter's message.
      nonDataText = records ? _parser->refusedLine() : nonDataReplyText();
    }
    ScanToolCommandPtr answered = replyArrived();
    bool askedSeveral = _lastRequest && _lastRequest->pids().size() > 1;
    if (askedSeveral && !splitMultiPidReply(records, nonDataText)) {
      if (pacing().fast) learnUnitCount(std::nullopt);
      setState(STATE_IDLE);
      clearBuffer();
      return;
    }
    if (pacing().fast) learnUnitCount(records);
    if (!records || !nonDataText.empty()) {
      dispatchDelegate(ScanToolEvent::DidReceiveNonDataReply, ScanToolNonDataReply{answered, nonDataText});
    }
    dispatchDelegate(ScanToolEvent::DidReceiveResponse, records);
    setState(STATE_IDLE);
    clearBuffer();
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    clearBuffer();
    setState(STATE_INITIALIZING);
  }
}

bool ELM327::keepBytesAfterPrompt() {
  std::size_t kept = std::min(_afterPrompt.size(), sizeof _readBuf - 1);
  std::memcpy(_readBuf, _afterPrompt.data(), kept);
  _readBufLength = kept;
  _afterPrompt.clear();
  return std::memchr(_readBuf, '>', _readBufLength) != nullptr;
}

void ELM327::readVoltageResponse() {
  try {
    LOG_ENTRY();
    Framing framing = readAndFrame(false);
    if (framing == Framing::Incomplete || framing == Framing::NothingRead) {
      setState(STATE_AWAITING_RESPONSE);
      return;
    }
    setState(STATE_PROCESSING_RESPONSE);
    replyArrived();
    if (framing == Framing::Discarded || framing == Framing::Malformed) {
      // Too long to be a voltage, or malformed: nothing to deliver this pass.
    } else if (isErrorReply()) {
      // Some clones lack AT RV: no voltage this pass, polling goes on.
      LOG_ERROR("Error response from ELM327 (state=%d): %s", _initState, replyText().c_str());
    } else if (!elm327shapes::isVoltage(replyText())) {
      LOG_ERROR("Not a voltage reply: %s", replyText().c_str());
    } else {
      dispatchDelegate(ScanToolEvent::DidReceiveVoltage, replyText());
    }
    setState(STATE_IDLE);
    clearBuffer();
    waitingForVoltageCommand = false;
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    clearBuffer();
    setState(STATE_INITIALIZING);
  }
}

// --- framing ---------------------------------------------------------------

ELM327::Framing ELM327::readAndFrame(bool logLength) {
  std::size_t room = sizeof _readBuf - 1 - _readBufLength;  // one byte stays for the terminator
  ssize_t count = _inputStream->read(_readBuf + _readBufLength, room);
  LOG_DEBUG("Read %d bytes", static_cast<int>(count));
  if (count > 0) _readBufLength += static_cast<std::size_t>(count);
  if (logLength) LOG_DEBUG("_readBufLength = %d", static_cast<int>(_readBufLength));
  // Bytes kept from behind an earlier prompt may already hold a whole reply.
  if (count <= 0 && std::memchr(_readBuf, '>', _readBufLength) == nullptr) return Framing::NothingRead;

  // The reply ends at the first prompt. The adapter sends nothing after its prompt
  // until it is asked again, so bytes behind it are no reply to anything still due
  // (unless the reply was "still working", see readDataResponse). Its prompt follows a
  // line end (or stands alone); a ">" inside the text ends nothing, and a reply holding
  // one is malformed.
  std::uint8_t* prompt = nullptr;
  bool strayPrompt = false;
  for (std::size_t i = 0; i < _readBufLength && !prompt; ++i) {
    if (_readBuf[i] != '>') continue;
    if (i == 0 || _readBuf[i - 1] == '\r' || _readBuf[i - 1] == '\n') prompt = _readBuf + i;
    else strayPrompt = true;
  }
  if (_discardingOverlongReply) {
    if (!prompt) {
      clearBuffer();
      return Framing::Incomplete;
    }
    _discardingOverlongReply = false;
    clearBuffer();
    return Framing::Discarded;
  }
  if (!prompt) {
    if (_readBufLength == sizeof _readBuf - 1) {
      // Whatever follows up to the prompt is the rest of this reply, not one of its own.
      LOG_ERROR("Reply of %d bytes without prompt discarded", static_cast<int>(_readBufLength));
      clearBuffer();
      _discardingOverlongReply = true;
    }
    return Framing::Incomplete;
  }
  std::size_t replyEnd = static_cast<std::size_t>(prompt - _readBuf);
  _afterPrompt.assign(reinterpret_cast<const char*>(prompt + 1), _readBufLength - replyEnd - 1);
  // Dropped, unless the reply says the answer is still to come (keepBytesAfterPrompt).
  if (!_afterPrompt.empty()) LOG_ERROR("%d bytes after the prompt", static_cast<int>(_afterPrompt.size()));
  if (strayPrompt) {
    LOG_ERROR("Malformed reply refused: a \">\" inside its text (%d bytes)", static_cast<int>(replyEnd));
    clearBuffer();
    return Framing::Malformed;
  }

  // Clean the reply in place: line feeds as carriage returns, no empty lines, no NUL
  // or junk bytes, and no echo of the command we sent.
  std::size_t out = 0;
  for (std::size_t i = 0; i < replyEnd; ++i) {
    char c = static_cast<char>(_readBuf[i]);
    if (c == '\n') c = '\r';
    if (c == '\r') {
      if (out > 0 && _readBuf[out - 1] != '\r') _readBuf[out++] = '\r';
      continue;
    }
    if (c < 0x20 || c > 0x7E) continue;
    _readBuf[out++] = static_cast<std::uint8_t>(c);
  }
  while (out > 0 && _readBuf[out - 1] == '\r') --out;
  const char* text = reinterpret_cast<const char*>(_readBuf);
  const char* lineEnd = static_cast<const char*>(std::memchr(text, '\r', out));
  std::size_t firstLine = lineEnd ? static_cast<std::size_t>(lineEnd - text) : out;
  if (!_lastCommandText.empty() && sameCommand(text, firstLine, _lastCommandText)) {
    std::size_t skip = lineEnd ? firstLine + 1 : firstLine;
    std::memmove(_readBuf, _readBuf + skip, out - skip);
    out -= skip;
  }
  std::memset(_readBuf + out, 0, _readBufLength - out);
  _readBufLength = out;
  LOG_DEBUG("Data Returned: %s", text);
  return Framing::Complete;
}

// --- transport hooks -------------------------------------------------------

void ELM327::sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand) {
  if (!command) return;
  if (!initCommand && sendHeaderChangeFirst(command)) return;
  _lastCommandText = command->description();
  _lastRequest = std::dynamic_pointer_cast<ELM327Command>(command);
  WifiScanTool::sendCommandInitCommand(command, initCommand);
}

void ELM327::discardPartialReply() {
  clearBuffer();
  _discardingOverlongReply = false;
  waitingForVoltageCommand = false;
  if (_headerChange) _adapterHeader = "?";  // whether the adapter took it is not known
  _headerChange.reset();
}

void ELM327::readAvailableBytes() {
  switch (scanToolState()) {
    case STATE_INITIALIZING: readInitResponse(); break;
    case STATE_IDLE:
    case STATE_AWAITING_RESPONSE:
      if (_headerChange) readHeaderReply();
      else if (waitingForVoltageCommand) readVoltageResponse();
      else readDataResponse();
      break;
    default: LOG_ERROR("Received bytes in unknown state: %d", scanToolState()); break;
  }
}
