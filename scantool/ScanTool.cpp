#include "scantool/ScanTool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>

#include "platform/Errors.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "scantool/MultiPidReply.h"
#include "scantool/SupportedPidBitmap.h"

namespace {

std::string describeList(const std::vector<int>& list) {
  std::string text = "(";
  for (std::size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + std::to_string(list[i]);
  return text + ")";
}

double secondsSince1970() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// What a scan sends all the time; the rest (start, initialisation, errors, the end) is
// never held back for a screen's pace.
bool scanToolIsRoutineEvent(ScanToolEvent event) {
  switch (event) {
    case ScanToolEvent::DidSendCommand:
    case ScanToolEvent::DidReceiveResponse:
    case ScanToolEvent::DidReceiveVoltage:
    case ScanToolEvent::DidReceiveNonDataReply:
      return true;
    default:
      return false;
  }
}

bool scanToolAllCurrentData(const ScanToolResponseList& list) {
  return std::all_of(list.begin(), list.end(), [](const ScanToolResponsePtr& record) {
    return record && record->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData;
  });
}

// The PID of a service 01 reply with data, the key under which a later reply replaces it
// on a screen that shows the latest only; none for every other event.
std::optional<std::uint32_t> scanToolLatestReplyKey(ScanToolEvent event, const ScanToolEventObject& object) {
  if (event != ScanToolEvent::DidReceiveResponse) return std::nullopt;
  const auto& list = std::get<std::optional<ScanToolResponseList>>(object);
  if (!list || list->empty() || !scanToolAllCurrentData(*list)) return std::nullopt;
  std::uint32_t pid = list->front()->pid();
  for (const ScanToolResponsePtr& record : *list) {
    if (record->pid() != pid) return std::nullopt;
  }
  return pid;
}

}  // namespace

ScanTool::ScanTool(int deviceType) : _deviceType(deviceType) {}

ScanTool::~ScanTool() { stopScanThread(); }

void ScanTool::stopScanThread() {
  if (_scanOperation.joinable()) {
    _scanOperation.request_stop();
    _scanOperation.join();
  }
  std::lock_guard<std::mutex> hold(_locationLock);
  if (_locationManager) {
    _locationManager->stopUpdates();
    _locationManager->setDelegate({});
  }
}

std::string ScanTool::stringForProtocol(int protocol) {
  switch (protocol) {
    case kScanToolProtocolISO9141Keywords0808: return "ISO 9141-2 Keywords 0808";
    case kScanToolProtocolISO9141Keywords9494: return "ISO 9141-2 Keywords 9494";
    case kScanToolProtocolKWP2000FastInit: return "KWP2000 Fast Init";
    case kScanToolProtocolKWP2000SlowInit: return "KWP2000 Slow Init";
    case kScanToolProtocolJ1850PWM: return "J1850 PWM";
    case kScanToolProtocolJ1850VPW: return "J1850 VPW";
    case kScanToolProtocolCAN11bit250KB: return "CAN 11-Bit 250Kbps";
    case kScanToolProtocolCAN11bit500KB: return "CAN 11-Bit 500Kbps";
    case kScanToolProtocolCAN29bit250KB: return "CAN 29-Bit 250Kbps";
    case kScanToolProtocolCAN29bit500KB: return "CAN 29-Bit 500Kbps";
    default: return "Unknown Protocol";
  }
}

bool ScanTool::isCANProtocol(int protocol) {
  return protocol == kScanToolProtocolCAN11bit250KB || protocol == kScanToolProtocolCAN11bit500KB ||
         protocol == kScanToolProtocolCAN29bit250KB || protocol == kScanToolProtocolCAN29bit500KB;
}

// --- screens -------------------------------------------------------------

void ScanTool::setDelegate(const std::shared_ptr<ScanToolDelegate>& delegate) {
  std::lock_guard<std::mutex> hold(_delegateLock);
  _delegate = delegate;
}

std::shared_ptr<ScanToolDelegate> ScanTool::delegate() const {
  std::lock_guard<std::mutex> hold(_delegateLock);
  return _delegate.lock();
}

void ScanTool::setSensorScanTargets(std::optional<std::vector<int>> targets) {
  {
    std::lock_guard<std::mutex> hold(_lock);
    _rotation.setTargets(std::move(targets));
  }
  signalWork();
}

void ScanTool::setPacing(const ScanToolPacing& pacing) {
  _pacing = pacing;
  std::lock_guard<std::mutex> hold(_lock);
  _rotation.setBackgroundPeriod(pacing.fastBackgroundPeriod);
}

void ScanTool::setCustomRequests(std::vector<ScanToolCustomRequest> requests) {
  std::lock_guard<std::mutex> hold(_lock);
  _customRequests = std::move(requests);
}

std::optional<std::vector<int>> ScanTool::sensorScanTargets() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _rotation.targets();
}

void ScanTool::setPriorityScanTargets(std::vector<int> targets) {
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (targets == _rotation.priority()) return;  // the same rows again: their pass goes on
    _rotation.setPriority(std::move(targets));
  }
  signalWork();
}

std::vector<int> ScanTool::priorityScanTargets() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _rotation.priority();
}

std::vector<int> ScanTool::supportedSensors() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _supportedSensorList;
}

bool ScanTool::isService01PIDSupported(unsigned pid) const {
  std::lock_guard<std::mutex> hold(_lock);
  for (int entry : _supportedSensorList) {
    if (static_cast<unsigned>(entry) == pid) return true;
  }
  return false;
}

void ScanTool::startScan() {
  {
    std::lock_guard<std::mutex> hold(_lock);
    _priorityCommandQueue.clear();  // requests queued before the start are dropped
  }
  setState(STATE_INITIALIZING);
  {
    std::lock_guard<std::mutex> hold(_locationLock);
    if (!_locationManager) _locationManager = makeLocationSource();
    if (_locationManager && _locationManager->servicesEnabled()) {
      _locationManager->setDelegate(std::static_pointer_cast<LocationSourceDelegate>(shared_from_this()));
      _locationManager->startUpdates();
    }
  }
  if (_scanOperation.joinable()) {  // release the previous task
    _scanOperation.request_stop();
    _scanOperation.join();
  }
  _scanCancelled.store(false);
  _scanOperation = std::jthread([this](std::stop_token stop) { runScan(stop); });
}

void ScanTool::cancelScan() {
  LOG_INFO("ATTEMPTING SCAN CANCELLATION");
  _scanOperation.request_stop();
  _scanCancelled.store(true);
  {
    std::lock_guard<std::mutex> hold(_locationLock);
    if (_locationManager && _locationManager->servicesEnabled()) {
      _locationManager->stopUpdates();
      _locationManager->setDelegate({});
    }
  }
  {
    std::lock_guard<std::mutex> hold(_lock);
    _supportedSensorList.clear();
  }
  LOG_DEBUG("_scanOperation.isCancelled = %d", _scanCancelled.load() ? 1 : 0);
}

bool ScanTool::scanning() const { return !_scanCancelled.load(); }

std::string ScanTool::initialisationPhase() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _initialisationPhase;
}

void ScanTool::initialisationReachedStep(int rank, std::string phase) {
  {
    std::lock_guard<std::mutex> hold(_lock);
    _initialisationPhase = std::move(phase);
  }
  if (rank > _initialisationBestStep) {
    _initialisationBestStep = rank;
    _initialisationStepReached = true;
  }
}

bool ScanTool::initialisationProgressed() {
  bool progressed = std::exchange(_initialisationStepReached, false);
  return initialisationReplyUnderWay() || progressed;
}

void ScanTool::getTroubleCodes() {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes, kScanToolNoPID, std::nullopt));
}

void ScanTool::getPendingTroubleCodes() {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestPendingDiagnosticTroubleCodes, kScanToolNoPID, std::nullopt));
}

void ScanTool::getPermanentTroubleCodes() {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestPermanentDiagnosticTroubleCodes, kScanToolNoPID, std::nullopt));
}

void ScanTool::getVehicleInformation(std::uint8_t infoType) {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestVehicleInformation, infoType, std::nullopt));
}

void ScanTool::getCurrentData(std::uint8_t pid) {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestCurrentPowertrainDiagnosticData, pid, std::nullopt));
}

void ScanTool::getFreezeFrameData(std::uint8_t pid, std::uint8_t frame) {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestPowertrainFreezeFrameData, pid, Bytes{frame}));
}

void ScanTool::getMonitorTestResults(std::uint8_t mid) {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeRequestOnBoardMonitoringTestResults, mid, std::nullopt));
}

void ScanTool::clearTroubleCodes() {
  enqueueCommand(commandForGenericOBDPidData(kScanToolModeClearResetEmissionRelatedDiagnosticInfo, kScanToolNoPID, std::nullopt));
}

std::optional<Position> ScanTool::currentLocation() {
  std::lock_guard<std::mutex> hold(_locationLock);
  if (!_locationManager || !_locationManager->servicesEnabled()) return std::nullopt;
  auto position = _locationManager->latest();
  if (!position) return std::nullopt;
  if (std::fabs(position->timestamp - secondsSince1970()) > 5.0) {
    // Stale fix: ask for a fresh one, but still hand out what we have.
    _locationManager->stopUpdates();
    _locationManager->startUpdates();
  }
  return position;
}

void ScanTool::locationDidUpdate(const Position& newPosition, const std::optional<Position>& oldPosition) {
  LOG_ENTRY();
  LOG_DEBUG("Updated to %s from %s", newPosition.description().c_str(),
            oldPosition ? oldPosition->description().c_str() : "(null)");
}

void ScanTool::locationDidFail(int code, const std::string& domain, const std::string& description) {
  LOG_NSERROR(code, domain, description);
}

// --- drivers -------------------------------------------------------------

void ScanTool::dispatchDelegate(ScanToolEvent event, ScanToolEventObject object) {
  std::weak_ptr<ScanToolDelegate> receiver;
  {
    std::lock_guard<std::mutex> hold(_delegateLock);
    receiver = _delegate;
  }
  if (receiver.expired()) return;
  std::unique_lock<std::mutex> hold(_sleepLock);
  waitForRoomInEventQueue(hold);
  _pendingEvents.push_back({std::move(receiver), event, std::move(object)});
  if (_deliveryPosted) return;  // the call already queued takes this one too
  _deliveryPosted = true;
  hold.unlock();
  // The queued call holds the tool weakly and takes its reference on the main thread: a
  // reference held by the scan thread could be the last one, and a tool cannot join its
  // own scan thread. A tool let go before its turn delivers nothing more.
  std::weak_ptr<ScanTool> self = weak_from_this();
  mainRunLoop().post([self = std::move(self)] {
    if (auto tool = self.lock()) tool->deliverPendingEvents();
  });
}

void ScanTool::waitForRoomInEventQueue(std::unique_lock<std::mutex>& hold) {
  // Only the scan thread waits: the main thread delivering the events must never.
  if (std::this_thread::get_id() == _scanThreadId.load()) {
    _sleepWake.wait(hold, _scanStop, [&] { return _pendingEvents.size() < kMaxEventsInFlight; });
  }
}

void ScanTool::deliverPendingEvents() {
  const auto now = std::chrono::steady_clock::now();
  std::shared_ptr<ScanToolDelegate> current = delegate();
  const bool paced = current && current->showsLatestRepliesOnly() && _lastDelivery &&
                     now - *_lastDelivery < kLatestRepliesInterval;
  std::vector<PendingEvent> batch;
  {
    std::lock_guard<std::mutex> hold(_sleepLock);
    if (paced && std::all_of(_pendingEvents.begin(), _pendingEvents.end(),
                             [](const PendingEvent& pending) { return scanToolIsRoutineEvent(pending.event); })) {
      // Too soon for the screen: the replies stay pending (still posted) until its next turn.
      std::weak_ptr<ScanTool> self = weak_from_this();
      mainRunLoop().schedule(*_lastDelivery + kLatestRepliesInterval - now, [self] {
        if (auto tool = self.lock()) tool->deliverPendingEvents();
      });
      return;
    }
    batch.swap(_pendingEvents);
    _deliveryPosted = false;
  }
  _lastDelivery = now;
  if (batch.size() >= kMaxEventsInFlight) _sleepWake.notify_all();  // only then can the scan thread be waiting
  // A screen that shows the latest only gets each PID of a multi-PID reply as the reply to
  // that PID alone, and of each PID's replies the latest.
  struct Delivery {
    std::shared_ptr<ScanToolDelegate> delegate;
    ScanToolEvent event;
    ScanToolEventObject object;
  };
  std::vector<Delivery> deliveries;
  deliveries.reserve(batch.size());
  for (PendingEvent& pending : batch) {
    std::shared_ptr<ScanToolDelegate> delegate = pending.receiver.lock();
    if (!delegate) continue;  // went away while the event was queued
    const auto* list = pending.event == ScanToolEvent::DidReceiveResponse
                           ? &std::get<std::optional<ScanToolResponseList>>(pending.object)
                           : nullptr;
    if (list && *list && delegate->showsLatestRepliesOnly() && scanToolAllCurrentData(**list)) {
      for (ScanToolResponseList& onePid : recordsPerPid(**list)) {
        deliveries.push_back({delegate, pending.event, std::optional<ScanToolResponseList>(std::move(onePid))});
      }
      if (!(*list)->empty()) continue;
    }
    deliveries.push_back({std::move(delegate), pending.event, std::move(pending.object)});
  }
  std::map<std::pair<const ScanToolDelegate*, std::uint32_t>, std::size_t> latestReply;
  for (std::size_t i = 0; i < deliveries.size(); ++i) {
    if (!deliveries[i].delegate->showsLatestRepliesOnly()) continue;
    if (auto key = scanToolLatestReplyKey(deliveries[i].event, deliveries[i].object)) {
      latestReply[{deliveries[i].delegate.get(), *key}] = i;
    }
  }
  ScanTool& t = *this;
  for (std::size_t i = 0; i < deliveries.size(); ++i) {
    ScanToolDelegate* delegate = deliveries[i].delegate.get();
    const ScanToolEventObject& object = deliveries[i].object;
    switch (deliveries[i].event) {
      case ScanToolEvent::DidStart: delegate->scanDidStart(t); break;
      case ScanToolEvent::DidPause: delegate->scanDidPause(t); break;
      case ScanToolEvent::DidCancel: delegate->scanDidCancel(t); break;
      case ScanToolEvent::WillSleep: delegate->scanToolWillSleep(t); break;
      case ScanToolEvent::DidConnect: delegate->scanToolDidConnect(t); break;
      case ScanToolEvent::DidDisconnect: delegate->scanToolDidDisconnect(t); break;
      case ScanToolEvent::DidInitialize: delegate->scanToolDidInitialize(t); break;
      case ScanToolEvent::DidFailToInitialize: delegate->scanToolDidFailToInitialize(t); break;
      case ScanToolEvent::DidSendCommand: delegate->scanToolDidSendCommand(t, std::get<ScanToolCommandPtr>(object)); break;
      case ScanToolEvent::DidReceiveResponse:
      {
        const auto& list = std::get<std::optional<ScanToolResponseList>>(object);
        if (list && !list->empty()) delegate->scanToolDidReceiveEveryResponse(t, *list);
        auto key = scanToolLatestReplyKey(deliveries[i].event, object);
        auto latest = key ? latestReply.find({delegate, *key}) : latestReply.end();
        if (latest == latestReply.end() || latest->second == i) delegate->scanToolDidReceiveResponse(t, list);
      }
        break;
      case ScanToolEvent::DidReceiveVoltage: delegate->scanToolDidReceiveVoltage(t, std::get<std::string>(object)); break;
      case ScanToolEvent::DidTimeoutOnCommand:
        delegate->scanToolDidTimeoutOnCommand(t, std::get<ScanToolCommandPtr>(object));
        break;
      case ScanToolEvent::DidReceiveError:
        delegate->scanToolDidReceiveError(t, std::get<std::optional<PlatformError>>(object));
        break;
      case ScanToolEvent::DidReceiveNonDataReply:
      {
        const auto& reply = std::get<ScanToolNonDataReply>(object);
        delegate->scanToolDidReceiveNonDataReply(t, reply.command, reply.text);
      }
        break;
    }
  }
}

void ScanTool::enqueueCommand(const ScanToolCommandPtr& command) {
  if (!command) return;
  {
    std::lock_guard<std::mutex> hold(_lock);
    _priorityCommandQueue.push_back(command);
  }
  signalWork();
}

ScanToolCommandPtr ScanTool::dequeueCommand() {
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (!_priorityCommandQueue.empty()) {
      ScanToolCommandPtr command = _priorityCommandQueue.front();
      _priorityCommandQueue.pop_front();
      return command;
    }
    if (!_rotation.targets() || _rotation.targets()->empty()) return nullptr;
  }
  return commandForNextSensor();
}

ScanToolCommandPtr ScanTool::commandForNextSensor() {
  bool passComplete;
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (!_rotation.targets()) return nullptr;
    passComplete = _rotation.startPassIfEnded(_pacing.fast);
  }
  if (passComplete && _deviceType == kScanToolDeviceTypeELM327 && voltageDue()) {
    // The voltage between the last target and the first.
    _lastVoltageRequest = std::chrono::steady_clock::now();
    waitingForVoltageCommand.store(true);
    return commandForGetBatteryVoltage();
  }
  int target = nextSensor();
  if (target >= kScanToolFirstCustomTarget) {
    return commandForCustomTarget(static_cast<std::size_t>(target - kScanToolFirstCustomTarget));
  }
  if (target < 0 || target > kScanToolHighestSensorPID) return nullptr;  // an empty entry
  return commandForTargetPid(static_cast<std::uint8_t>(target));
}

ScanToolCommandPtr ScanTool::commandForCustomTarget(std::size_t index) {
  std::optional<ScanToolCustomRequest> request;
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (index < _customRequests.size()) request = _customRequests[index];
  }
  if (!request || !asksForCustomParameters()) return nullptr;
  return commandForCustomRequest(*request, index);
}

ScanToolCommandPtr ScanTool::commandForCustomRequest(const ScanToolCustomRequest&, std::size_t) { return nullptr; }

ScanToolCommandPtr ScanTool::commandForTargetPid(std::uint8_t pid) {
  return commandForGenericOBDPidData(kScanToolModeRequestCurrentPowertrainDiagnosticData, pid, std::nullopt);
}

std::optional<std::uint8_t> ScanTool::takeNextSensorIf(const std::function<bool(std::uint8_t)>& accept) {
  std::lock_guard<std::mutex> hold(_lock);
  std::optional<int> target = _rotation.takeIf(std::chrono::steady_clock::now(), _pacing.fast, [&](int entry) {
    return entry >= 0 && entry <= kScanToolHighestSensorPID && accept(static_cast<std::uint8_t>(entry));
  });
  if (!target) return std::nullopt;
  return static_cast<std::uint8_t>(*target);
}

bool ScanTool::voltageDue() const {
  if (!_pacing.fast || !_lastVoltageRequest) return true;
  return std::chrono::steady_clock::now() - *_lastVoltageRequest >= _pacing.fastVoltageInterval;
}

int ScanTool::nextSensor() {
  std::lock_guard<std::mutex> hold(_lock);
  std::optional<int> target =
      _rotation.takeIf(std::chrono::steady_clock::now(), _pacing.fast, [](int) { return true; });
  return target.value_or(-1);
}

// Several control units may report the same PID: the list is their union, each PID
// once and in ascending order, so it is polled once per pass. Called with _lock held.
void ScanTool::addSupportedPID(int pid) {
  auto at = std::lower_bound(_supportedSensorList.begin(), _supportedSensorList.end(), pid);
  if (at == _supportedSensorList.end() || *at != pid) _supportedSensorList.insert(at, pid);
}

bool ScanTool::buildSupportedSensorListForPidGroup(const Bytes& data, unsigned pidGroup) {
  return buildSupportedSensorListForPidGroup(data, pidGroup, pidGroup == 0);
}

bool ScanTool::buildSupportedSensorListForPidGroup(const Bytes& data, unsigned pidGroup, bool startNewList) {
  std::optional<SupportedPidBitmap> bitmap = decodeSupportedPidBitmap(data, pidGroup);
  if (!bitmap) return false;
  std::vector<int> listed;
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (startNewList) {
      _supportedSensorList.clear();
      _rotation.setTargets(std::nullopt);
      LOG_DEBUG("Resetting sensor list: %d", static_cast<int>(_supportedSensorList.size()));
    }
    for (int pid : bitmap->pids) addSupportedPID(pid);
    listed = _supportedSensorList;
  }
  LOG_DEBUG("Supported Sensors: %s", describeList(listed).c_str());
  LOG_DEBUG("More PIDs: %d", bitmap->nextGroup ? 1 : 0);
  return bitmap->nextGroup;
}

// --- abstract operations -------------------------------------------------

void ScanTool::streamHandleEvent(Stream*, int) { throw NotImplementedError("ScanTool::streamHandleEvent"); }
ScanToolCommandPtr ScanTool::commandForGetBatteryVoltage() { throw NotImplementedError("ScanTool::commandForGetBatteryVoltage"); }
ScanToolCommandPtr ScanTool::commandForStartProtocolSearch() { throw NotImplementedError("ScanTool::commandForStartProtocolSearch"); }
ScanToolCommandPtr ScanTool::commandForTestForMultipleECUs() { throw NotImplementedError("ScanTool::commandForTestForMultipleECUs"); }
ScanToolCommandPtr ScanTool::commandForSetSerialNumber() { throw NotImplementedError("ScanTool::commandForSetSerialNumber"); }
ScanToolCommandPtr ScanTool::commandForSetAutoSearchMode() { throw NotImplementedError("ScanTool::commandForSetAutoSearchMode"); }
ScanToolCommandPtr ScanTool::commandForReadChipID() { throw NotImplementedError("ScanTool::commandForReadChipID"); }
ScanToolCommandPtr ScanTool::commandForReadProtocol() { throw NotImplementedError("ScanTool::commandForReadProtocol"); }
ScanToolCommandPtr ScanTool::commandForReadVersionNumber() { throw NotImplementedError("ScanTool::commandForReadVersionNumber"); }
ScanToolCommandPtr ScanTool::commandForReadSerialNumber() { throw NotImplementedError("ScanTool::commandForReadSerialNumber"); }
ScanToolCommandPtr ScanTool::commandForPing() { throw NotImplementedError("ScanTool::commandForPing"); }
ScanToolCommandPtr ScanTool::commandForGenericOBDPidData(std::uint8_t, std::uint8_t, const OptionalBytes&) {
  throw NotImplementedError("ScanTool::commandForGenericOBDPidData");
}
void ScanTool::initScanTool() { throw NotImplementedError("ScanTool::initScanTool"); }
void ScanTool::getResponse() { throw NotImplementedError("ScanTool::getResponse"); }
void ScanTool::sendCommandInitCommand(const ScanToolCommandPtr&, bool) {
  throw NotImplementedError("ScanTool::sendCommandInitCommand");
}
void ScanTool::open() { throw NotImplementedError("ScanTool::open"); }
void ScanTool::close() { throw NotImplementedError("ScanTool::close"); }

// --- the scan loop (scan thread) -----------------------------------------

bool ScanTool::scanCancelled() const { return _scanStop.stop_requested(); }

void ScanTool::scanThreadSleep(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> hold(_sleepLock);
  _sleepWake.wait_for(hold, _scanStop, duration, [] { return false; });
}

void ScanTool::runScan(std::stop_token stop) {
  _scanStop = stop;
  _scanThreadId = std::this_thread::get_id();
  _scanStopWake.clear();
  std::stop_callback wakeOnStop(stop, [this] { _scanStopWake.raise(); });
  try {
    runScanSteps(stop);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
  try {
    close();
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
  dispatchDelegate(ScanToolEvent::DidCancel);
}

void ScanTool::runScanSteps(std::stop_token stop) {
  open();
  // An accessory driver does all its work in stream events, inside this loop; the
  // scan has started once the adapter is open, so say so before the loop runs.
  dispatchDelegate(ScanToolEvent::DidStart);
  int pollsSpent = 0;
  if (isEAScanTool()) {
    // The accessory's initialisation ran inside the loop: its time counts against the
    // one initialisation window, so an adapter that never finished fails at the limit.
    auto began = std::chrono::steady_clock::now();
    runScanThreadEventLoop();
    auto spent = std::chrono::steady_clock::now() - began;
    pollsSpent = static_cast<int>(std::min<std::chrono::steady_clock::duration::rep>(
        spent / _pacing.initPollInterval, _pacing.initPollLimit));
  }

  setState(STATE_INITIALIZING);
  // A request left pending by the previous scan (cancelled before its reply came)
  // must not claim the first reply of this one.
  waitingForVoltageCommand.store(false);
  _lastVoltageRequest.reset();
  _initialisationBestStep = -1;
  _initialisationStepReached = false;
  {
    std::lock_guard<std::mutex> hold(_lock);
    _initialisationPhase.clear();
  }
  initScanTool();

  bool initialised = _pacing.fast ? initialiseAsRepliesCome(pollsSpent, stop) : initialiseInPolls(pollsSpent, stop);
  if (stop.stop_requested()) return;
  if (!initialised) {
    LOG_ERROR("Error initializing ScanTool, timeout");
    dispatchDelegate(ScanToolEvent::DidFailToInitialize);
    return;
  }
  if (_pacing.fast) pollAsRepliesCome(stop);
  else pollInCycles(stop);
  LOG_INFO("*** SCAN IS CANCELLING ***");
}

// Each poll lets the driver take one reply and send the next command. The wait fails
// after initPollLimit polls without progress, or at initLimit in all. A cancelled scan
// stops waiting at once instead of running into the time-out.
bool ScanTool::initialiseInPolls(int pollsSpent, const std::stop_token& stop) {
  int quietPolls = pollsSpent;
  int polls = pollsSpent;
  const auto totalPolls = static_cast<int>(_pacing.initLimit / std::max(_pacing.initPollInterval, std::chrono::milliseconds(1)));
  while (scanToolState() == STATE_INITIALIZING && quietPolls < _pacing.initPollLimit && polls < totalPolls &&
         !stop.stop_requested()) {
    getResponse();
    if (initialisationProgressed()) quietPolls = 0;
    scanThreadSleep(_pacing.initPollInterval);
    ++polls;
    ++quietPolls;
  }
  return scanToolState() != STATE_INITIALIZING;
}

// Fast: each reply is taken as soon as it has come; the poll interval and the limits
// remain only as time-outs.
bool ScanTool::initialiseAsRepliesCome(int pollsSpent, const std::stop_token& stop) {
  using Clock = std::chrono::steady_clock;
  const auto began = Clock::now() - _pacing.initPollInterval * pollsSpent;
  const auto quietWindow = _pacing.initPollInterval * _pacing.initPollLimit;
  auto lastProgress = began;
  while (scanToolState() == STATE_INITIALIZING && !stop.stop_requested()) {
    getResponse();
    if (scanToolState() != STATE_INITIALIZING) break;
    auto now = Clock::now();
    if (initialisationProgressed()) lastProgress = now;
    auto deadline = std::min(lastProgress + quietWindow, began + _pacing.initLimit);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left <= std::chrono::milliseconds(0)) return false;
    waitForReply(std::min(left, _pacing.initPollInterval));
  }
  return true;
}

void ScanTool::pollInCycles(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    if (scanToolState() == STATE_IDLE) {
      if (ScanToolCommandPtr command = dequeueCommand()) sendCommandInitCommand(command, false);
    }
    scanThreadSleep(_pacing.cycle);
    if (scanToolState() != STATE_INITIALIZING) getResponse();
  }
}

// Fast: the next request goes out as soon as the previous reply has been taken; with
// nothing to send, the thread sleeps until a request is queued, the targets change or
// the scan is cancelled.
void ScanTool::pollAsRepliesCome(const std::stop_token& stop) {
  std::size_t emptyTurns = 0;
  while (!stop.stop_requested()) {
    int state = scanToolState();
    if (state == STATE_INITIALIZING) {  // the driver gave up on the adapter: nothing more to do
      waitForWork(workSignal());
      continue;
    }
    if (state == STATE_IDLE) {
      unsigned seen = workSignal();
      if (ScanToolCommandPtr command = dequeueCommand()) {
        emptyTurns = 0;
        sendCommandInitCommand(command, false);
      } else {
        // An empty or too-high target sends nothing and the rotation moves on; only a
        // whole pass without a request means there is nothing to do.
        if (++emptyTurns > targetCount()) {
          emptyTurns = 0;
          waitForWork(seen);
        }
        continue;
      }
    }
    waitForReply(kFastReplyWaitLimit);
    getResponse();
  }
}

std::size_t ScanTool::targetCount() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _rotation.entriesPerPass(_pacing.fast);
}

unsigned ScanTool::workSignal() const {
  std::lock_guard<std::mutex> hold(_sleepLock);
  return _workSignal;
}

void ScanTool::signalWork() {
  {
    std::lock_guard<std::mutex> hold(_sleepLock);
    ++_workSignal;
  }
  _sleepWake.notify_all();
}

void ScanTool::waitForWork(unsigned seen) {
  std::unique_lock<std::mutex> hold(_sleepLock);
  _sleepWake.wait(hold, _scanStop, [&] { return _workSignal != seen; });
}

void ScanTool::waitForReply(std::chrono::milliseconds limit) { scanThreadSleep(limit); }
