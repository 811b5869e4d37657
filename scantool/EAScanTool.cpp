#include "scantool/EAScanTool.h"

#include "platform/Errors.h"
#include "platform/Log.h"
#include "scantool/EAController.h"

namespace {

const char* nameOf(Stream* stream, const AccessorySession* session) {
  if (session && stream == session->inputStream().get()) return "inputStream";
  if (session && stream == session->outputStream().get()) return "outputStream";
  return "(unknown stream)";
}

}  // namespace

EAScanTool::EAScanTool(int deviceType, std::string protocolString)
    : ScanTool(deviceType), _protocolString(std::move(protocolString)) {}

EAScanTool::~EAScanTool() { closeSession(); }

void EAScanTool::open() {
  try {
    _accessory = EAController::sharedController().accessoryForProtocol(_protocolString);
    LOG_DEBUG("_protocolString = %s  **_accessory.name = %s", _protocolString.c_str(),
              _accessory ? _accessory->name().c_str() : "(null)");
    openSession();
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

bool EAScanTool::openSession() {
  _disconnectReported.store(false);
  if (_accessory) _accessory->setDelegate(std::static_pointer_cast<AccessoryDelegate>(
                      std::static_pointer_cast<EAScanTool>(shared_from_this())));
  if (!_session) _session = AccessorySession::open(_accessory, _protocolString);
  if (!_session) {
    LOG_ERROR("creating session failed");
    return false;
  }
  _channelOpenedAt = std::chrono::steady_clock::now();
  ScheduledStream* streams[] = {_session->inputStream().get(), _session->outputStream().get()};
  for (ScheduledStream* stream : streams) {
    stream->setDelegate(this);
    stream->scheduleInCurrentThreadLoop();
  }
  _session->inputStream()->open();
  _session->outputStream()->open();
  return true;
}

void EAScanTool::closeSession() {
  _cachedWriteData.reset();  // bytes for a closed channel must not reach the next one
  if (!_session && !_accessory) return;
  LOG_INFO("-------------------------------------------->>>> CLOSING EASESSION");
  if (_session) {
    _session->inputStream()->removeFromCurrentThreadLoop();
    _session->inputStream()->setDelegate(nullptr);
    _session->inputStream()->close();
    _session->outputStream()->removeFromCurrentThreadLoop();
    _session->outputStream()->setDelegate(nullptr);
    _session->outputStream()->close();
    _session.reset();
  }
  if (_accessory) _accessory->setDelegate({});
  _accessory.reset();
}

void EAScanTool::close() {
  try {
    closeSession();
    setState(STATE_INITIALIZING);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void EAScanTool::getResponse() { LOG_ENTRY(); }

void EAScanTool::sendCommandInitCommand(const ScanToolCommandPtr& command, bool) {
  LOG_ENTRY();
  LOG_DEBUG("Writing command to cached data");
  if (!command) return;
  if (!_cachedWriteData) _cachedWriteData.emplace();
  Bytes bytes = command->data();
  _cachedWriteData->insert(_cachedWriteData->end(), bytes.begin(), bytes.end());
  writeCachedData();
}

void EAScanTool::writeCachedData() {
  LOG_ENTRY();
  if (scanCancelled()) return;
  if (!_cachedWriteData) {
    LOG_ERROR("No cached data to write (_cachedWriteData == nil)");
    return;
  }
  LOG_DEBUG("[_cachedWriteData length] = %d", static_cast<int>(_cachedWriteData->size()));
  AccessoryOutputStream* output = _session ? _session->outputStream().get() : nullptr;
  while (output && !_cachedWriteData->empty() && output->hasSpaceAvailable()) {
    LOG_DEBUG("_cachedWriteData = %s", hexString(*_cachedWriteData).c_str());
    ssize_t written = output->write(_cachedWriteData->data(), _cachedWriteData->size());
    if (written < 0) {
      LOG_ERROR("Write Error");
      break;
    }
    if (written > 0) {
      LOG_DEBUG("Wrote %d bytes", static_cast<int>(written));
      _cachedWriteData->erase(_cachedWriteData->begin(), _cachedWriteData->begin() + written);
    }
  }
  // Our channel's writes complete at once: there is no writing status to wait out.
  LOG_DEBUG("OutputStream status = %X", output ? static_cast<unsigned>(output->status()) : 0u);
  LOG_INFO("Starting write wait");
  LOG_EXIT();
}

void EAScanTool::streamHandleEvent(Stream* stream, int event) {
  const char* name = nameOf(stream, _session.get());
  bool isInput = _session && stream == _session->inputStream().get();
  bool isOutput = _session && stream == _session->outputStream().get();
  switch (event) {
    case NSStreamEventNone: LOG_DEBUG("stream %s event none", name); break;
    case NSStreamEventOpenCompleted:
      LOG_DEBUG("stream %s event open completed", name);
      if (isOutput) channelDidOpen();
      break;
    case NSStreamEventHasBytesAvailable:
      LOG_DEBUG("stream %s event bytes available", name);
      if (isInput) handleReadData();
      break;
    case NSStreamEventHasSpaceAvailable:
      LOG_DEBUG("stream %s event space available", name);
      // What did not fit before goes out now rather than waiting for the next command.
      if (isOutput && cachedWriteLength() > 0) writeCachedData();
      break;
    case NSStreamEventErrorOccurred:
      LOG_DEBUG("stream %s event error", name);
      if (isInput || isOutput) channelEnded(stream, event);
      break;
    case NSStreamEventEndEncountered:
      LOG_DEBUG("stream %s event end encountered", name);
      if (isInput || isOutput) channelEnded(stream, event);
      break;
    default: LOG_ERROR("Received unknown NSStreamEvent: %0x04X", static_cast<unsigned>(event)); break;
  }
}

// The adapter is gone (unplugged, or its channel failed): tell the delegate and end
// the scan, instead of leaving a loop that waits for replies that cannot come.
void EAScanTool::channelEnded(Stream* stream, int event) {
  if (event == NSStreamEventErrorOccurred) {
    std::optional<PlatformError> error = stream->error();
    if (error) LOG_NSERROR(error->code, error->domain, error->localizedDescription);
    dispatchDelegate(ScanToolEvent::DidReceiveError, error);
  }
  reportDisconnect();
  closeSession();
  if (scanning()) cancelScan();
}

void EAScanTool::accessoryDidDisconnect(Accessory&) {
  LOG_DEBUG("the accessory was disconnected");
  reportDisconnect();
}

void EAScanTool::reportDisconnect() {
  if (!_disconnectReported.exchange(true)) dispatchDelegate(ScanToolEvent::DidDisconnect);
}

void EAScanTool::handleReadData() { throw NotImplementedError("EAScanTool::handleReadData"); }

bool EAScanTool::initialisationOverdue() const {
  return _session && scanToolState() == STATE_INITIALIZING &&
         std::chrono::steady_clock::now() - _channelOpenedAt >= pacing().initPollInterval * pacing().initPollLimit;
}

void EAScanTool::runScanThreadEventLoop() {
  StreamEventLoop& loop = StreamEventLoop::current();
  while (loop.hasAttachedStreams() && !scanCancelled()) {
    loop.runOnce(pacing().cycle);
    if (scanCancelled()) break;
    eventLoopDidTurn();
    if (initialisationOverdue()) {
      LOG_ERROR("The accessory did not complete initialisation in time; closing the channel");
      closeSession();
    }
  }
  closeSession();
}
