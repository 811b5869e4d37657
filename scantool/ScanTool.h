// The adapter-independent scan engine: the scan thread and its loop (open,
// initialise, poll), the one-off request queue, the rotation over the sensor PIDs,
// the supported-PID list, position stamping, and event delivery on the main thread.
// Drivers add the wire: command bytes, reply parsing, their own initialisation.
//
// Tools are shared objects made with ScanTool::make<T>() (or the factory); events queued for
// the main thread hold them weakly, so a tool let go by its owner delivers nothing more.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/Location.h"
#include "platform/Streams.h"
#include "platform/WakeSignal.h"
#include "scantool/ScanToolDelegate.h"
#include "scantool/ScanToolServices.h"
#include "scantool/TargetRotation.h"

enum ScanToolState : int {
  STATE_INITIALIZING = 0,
  STATE_IDLE = 1,
  STATE_AWAITING_RESPONSE = 2,
  STATE_PROCESSING_RESPONSE = 3,
};

enum ScanToolProtocol : int {
  kScanToolProtocolNone = 0,
  kScanToolProtocolISO9141Keywords0808 = 1,
  kScanToolProtocolISO9141Keywords9494 = 2,
  kScanToolProtocolKWP2000FastInit = 4,
  kScanToolProtocolKWP2000SlowInit = 8,
  kScanToolProtocolJ1850PWM = 16,
  kScanToolProtocolJ1850VPW = 32,
  kScanToolProtocolCAN11bit250KB = 64,
  kScanToolProtocolCAN11bit500KB = 128,
  kScanToolProtocolCAN29bit250KB = 256,
  kScanToolProtocolCAN29bit500KB = 512,
};

enum ScanToolDeviceType : int {
  kScanToolDeviceTypeKestrixWifi = 0,
  kScanToolDeviceTypeELM327 = 1,
  kScanToolDeviceTypeGoLink = 3,
};

// The loop's timing. The defaults are the shipped values; tests shorten them.
struct ScanToolPacing {
  std::chrono::milliseconds initPollInterval{500};
  // Initialisation fails after this many polls without progress (a step further than
  // before, or an adapter that says it is still searching for the bus)...
  int initPollLimit = 20;
  // ...or once it has taken this long in all, progress or not: long enough for the
  // slow protocol search of a real bus.
  std::chrono::milliseconds initLimit{30000};
  std::chrono::milliseconds cycle{10};
  std::chrono::milliseconds writePause{10};
  // How long a polled request may wait for its reply before the driver moves on.
  std::chrono::milliseconds replyTimeLimit{5000};
  // Fast: no fixed pauses. The next request goes out once the previous reply has been
  // taken, initialisation advances at each reply (the poll interval and its limit stay
  // as time-outs), and an idle scan sleeps until there is work.
  bool fast = false;
  // Fast: the supply voltage is read at most this often, so that nearly every request
  // is for a target however few there are (the default pacing reads it once a pass).
  std::chrono::milliseconds fastVoltageInterval{1000};
  // Fast, with priority targets: each other target is read at least this often.
  std::chrono::milliseconds fastBackgroundPeriod{2000};
};

// The longest a fast scan waits on the transport at a time. The wait ends early for the
// reply's bytes, its time limit or a cancel, so a scan waiting on a slow adapter sleeps.
inline constexpr std::chrono::milliseconds kFastReplyWaitLimit{1000};

// At most this many events wait for the main thread: a scan faster than the screens
// waits for them instead of filling memory (no event is ever dropped; a screen that shows
// the latest values only is spared the replies that a later one replaced).
inline constexpr std::size_t kMaxEventsInFlight = 512;

// A delegate that shows the latest values only is sent its events at most this often
// (in batches, in order): a screen redraws at a display's pace, not at the scan's.
inline constexpr std::chrono::milliseconds kLatestRepliesInterval{25};

// Which callback an event is for, and what it carries.
enum class ScanToolEvent {
  DidStart, DidPause, DidCancel, WillSleep, DidConnect, DidDisconnect, DidInitialize, DidFailToInitialize,
  DidSendCommand, DidReceiveResponse, DidReceiveVoltage, DidTimeoutOnCommand, DidReceiveError,
  DidReceiveNonDataReply,
};
// A request answered with a message instead of data.
struct ScanToolNonDataReply {
  ScanToolCommandPtr command;  // none when the driver was not awaiting one
  std::string text;
};
using ScanToolEventObject = std::variant<std::monostate, ScanToolCommandPtr, std::optional<ScanToolResponseList>,
                                         std::string, std::optional<PlatformError>, ScanToolNonDataReply>;

class ScanTool : public LocationSourceDelegate, public std::enable_shared_from_this<ScanTool> {
 public:
  // A new tool of the given device type (0 Kestrix, 1 ELM327, 3 GoLink), or none.
  static std::shared_ptr<ScanTool> scanToolForDeviceType(int deviceType);
  static std::string stringForProtocol(int protocol);
  // The CAN protocols, whose code lists start with a count byte.
  static bool isCANProtocol(int protocol);

  // Every tool is made here: its scan stops before any part of it is destroyed.
  template <typename Tool, typename... Args>
  static std::shared_ptr<Tool> make(Args&&... args) {
    return std::shared_ptr<Tool>(new Tool(std::forward<Args>(args)...), [](Tool* tool) {
      tool->stopScanThread();
      delete tool;
    });
  }

  ~ScanTool() override;
  ScanTool(const ScanTool&) = delete;
  ScanTool& operator=(const ScanTool&) = delete;

  // Screens (main thread).
  void setDelegate(const std::shared_ptr<ScanToolDelegate>& delegate);
  std::shared_ptr<ScanToolDelegate> delegate() const;
  bool useLocation() const { return _useLocation.load(); }
  void setUseLocation(bool use) { _useLocation.store(use); }
  // PIDs to poll in rotation; a negative entry stands for an empty one, and
  // scanToolCustomTarget(i) for the i-th custom request.
  void setSensorScanTargets(std::optional<std::vector<int>> targets);
  std::optional<std::vector<int>> sensorScanTargets() const;
  // Fast mode: the targets polled at full rate (the values on screen) from the next request
  // on; the other targets go round in the background (fastBackgroundPeriod). Empty: all
  // in turn. The default pacing polls every target in turn whatever this says.
  void setPriorityScanTargets(std::vector<int> targets);
  std::vector<int> priorityScanTargets() const;
  // A maker's own parameters, asked for by the targets scanToolCustomTarget(0), (1) ...
  void setCustomRequests(std::vector<ScanToolCustomRequest> requests);
  // Whether the driver can send them; the others leave their targets out of the rotation.
  virtual bool asksForCustomParameters() const { return false; }
  std::vector<int> supportedSensors() const;
  bool isService01PIDSupported(unsigned pid) const;
  void startScan();
  void cancelScan();
  bool scanning() const;
  void getTroubleCodes();
  void getPendingTroubleCodes();
  void getPermanentTroubleCodes();
  void clearTroubleCodes();
  // One-off requests beside the rotation: service 09 for an info type (VIN, calibration IDs
  // ...), and service 01 for one PID (readiness: 01 and 41).
  void getVehicleInformation(std::uint8_t infoType);
  void getCurrentData(std::uint8_t pid);
  // Service 02: one PID of a freeze frame (02 for the code that stored it, 00/20/40 its PIDs).
  void getFreezeFrameData(std::uint8_t pid, std::uint8_t frame);
  // Service 06: the results of one monitor (MID), or with 00, 20, 40 ... the MIDs supported.
  void getMonitorTestResults(std::uint8_t mid);
  int scanToolState() const { return _state.load(); }
  int scanToolProtocol() const { return _protocol.load(); }
  int scanToolDeviceType() const { return _deviceType; }
  virtual bool isWifiScanTool() const { return false; }
  virtual bool isEAScanTool() const { return false; }
  virtual std::string scanToolName() const = 0;
  std::optional<Position> currentLocation();
  // What initialisation is doing, or was doing when it failed ("protocol search"); empty
  // before the driver names a step, and for drivers that name none.
  std::string initialisationPhase() const;

  // Drivers (scan thread).
  void dispatchDelegate(ScanToolEvent event, ScanToolEventObject object = {});
  void enqueueCommand(const ScanToolCommandPtr& command);
  ScanToolCommandPtr dequeueCommand();
  ScanToolCommandPtr commandForNextSensor();
  // The next entry of this pass as it is (a PID, a custom target, negative for an empty
  // one); -1 at the end of the pass.
  int nextSensor();
  // The next target of this pass, taken when accept says it may join the request being
  // built; none at the end of the pass or when it may not (it stays next). accept runs
  // under the targets' lock: it only looks at the PID.
  std::optional<std::uint8_t> takeNextSensorIf(const std::function<bool(std::uint8_t)>& accept);
  // Whether the pass that just ended reads the voltage (fast mode reads it on a clock).
  bool voltageDue() const;
  // Group 0x00 starts the list anew, unless a driver adds the answer of a further
  // control unit to the same request (startNewList false). The list is kept ascending,
  // each PID once, whichever units report it.
  bool buildSupportedSensorListForPidGroup(const Bytes& data, unsigned pidGroup);
  bool buildSupportedSensorListForPidGroup(const Bytes& data, unsigned pidGroup, bool startNewList);

  // Abstract operations: the base class raises NotImplementedError naming each.
  virtual void streamHandleEvent(Stream* stream, int event);
  virtual ScanToolCommandPtr commandForGetBatteryVoltage();
  virtual ScanToolCommandPtr commandForStartProtocolSearch();
  virtual ScanToolCommandPtr commandForTestForMultipleECUs();
  virtual ScanToolCommandPtr commandForSetSerialNumber();
  virtual ScanToolCommandPtr commandForSetAutoSearchMode();
  virtual ScanToolCommandPtr commandForReadChipID();
  virtual ScanToolCommandPtr commandForReadProtocol();
  virtual ScanToolCommandPtr commandForReadVersionNumber();
  virtual ScanToolCommandPtr commandForReadSerialNumber();
  virtual ScanToolCommandPtr commandForPing();
  virtual ScanToolCommandPtr commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid,
                                                        const OptionalBytes& data);
  // The rotation's request for target pid; a driver may ask further targets with it.
  virtual ScanToolCommandPtr commandForTargetPid(std::uint8_t pid);
  // The request of custom parameter index (none from the drivers that cannot send one).
  virtual ScanToolCommandPtr commandForCustomRequest(const ScanToolCustomRequest& request, std::size_t index);
  virtual void initScanTool();
  virtual void getResponse();
  virtual void sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand);
  virtual void open();
  virtual void close();

  // Position updates from the location source only write log lines.
  void locationDidUpdate(const Position& newPosition, const std::optional<Position>& oldPosition) override;
  void locationDidFail(int code, const std::string& domain, const std::string& description) override;

  // Tests and benchmarks run the loop faster; the shipped values are the defaults.
  void setPacing(const ScanToolPacing& pacing);
  // The fast pacing mode (the "Fast Polling" setting); call before startScan.
  void setFastPolling(bool fast) { _pacing.fast = fast; }
  const ScanToolPacing& pacing() const { return _pacing; }

  // Accessory tools: runs the scan thread's stream events until no stream is attached.
  virtual void runScanThreadEventLoop() {}

 protected:
  explicit ScanTool(int deviceType);

  void setState(int state) { _state.store(state); }
  void setProtocol(int protocol) { _protocol.store(protocol); }
  // Drivers tell the initialisation wait how far they are: a step of a higher rank than
  // any before in this initialisation is progress (a sequence that starts over is not).
  void initialisationReachedStep(int rank, std::string phase);
  // True while the adapter is visibly working on an initialisation request ("SEARCHING..."
  // without its prompt yet): the wait goes on, within the overall limit.
  virtual bool initialisationReplyUnderWay() const { return false; }
  // Sleeps on the scan thread; returns early when the scan is cancelled.
  void scanThreadSleep(std::chrono::milliseconds duration);
  // Fast pacing: returns when reply bytes have come or the limit has passed. The base
  // class can only sleep; a transport that can wait on its stream does.
  virtual void waitForReply(std::chrono::milliseconds limit);
  bool scanCancelled() const;
  // Readable once the running scan is cancelled: for waits in poll(2).
  int scanStopWakeFd() const { return _scanStopWake.fd(); }
  void stopScanThread();

  std::atomic<unsigned> _currentPIDGroup{0};
  std::atomic<bool> waitingForVoltageCommand{false};
  // When the scan thread last asked for the voltage (none yet in this scan).
  std::optional<std::chrono::steady_clock::time_point> _lastVoltageRequest;

 private:
  void addSupportedPID(int pid);
  ScanToolCommandPtr commandForCustomTarget(std::size_t index);
  void runScan(std::stop_token stop);
  void runScanSteps(std::stop_token stop);
  bool initialiseInPolls(int pollsSpent, const std::stop_token& stop);
  // Whether the driver got further (or is working) since the last call.
  bool initialisationProgressed();
  bool initialiseAsRepliesCome(int pollsSpent, const std::stop_token& stop);
  void pollInCycles(const std::stop_token& stop);
  void pollAsRepliesCome(const std::stop_token& stop);
  std::size_t targetCount() const;
  // Work for an idle fast scan: a queued request or new targets. The signal counts them.
  unsigned workSignal() const;
  void signalWork();
  void waitForWork(unsigned seen);

  const int _deviceType;
  std::atomic<int> _state{STATE_INITIALIZING};
  std::atomic<int> _protocol{kScanToolProtocolNone};
  std::atomic<bool> _useLocation{false};
  ScanToolPacing _pacing;

  mutable std::mutex _lock;  // guards the five fields below; never held across calls out
  std::deque<ScanToolCommandPtr> _priorityCommandQueue;
  TargetRotation _rotation;
  std::vector<ScanToolCustomRequest> _customRequests;
  std::vector<int> _supportedSensorList;
  std::string _initialisationPhase;  // guarded by _lock too

  mutable std::mutex _delegateLock;
  std::weak_ptr<ScanToolDelegate> _delegate;

  std::mutex _locationLock;
  std::shared_ptr<LocationSource> _locationManager;

  std::jthread _scanOperation;  // the scan thread; cancelled through its stop token
  std::atomic<bool> _scanCancelled{true};
  mutable std::mutex _sleepLock;
  std::condition_variable_any _sleepWake;
  unsigned _workSignal = 0;  // guarded by _sleepLock
  std::stop_token _scanStop;
  std::atomic<std::thread::id> _scanThreadId;  // set by the scan thread as it starts
  // The events posted and not yet taken by the main thread, each with its receiver; one
  // queued call takes them all in a turn. Guarded by _sleepLock.
  struct PendingEvent {
    std::weak_ptr<ScanToolDelegate> receiver;
    ScanToolEvent event;
    ScanToolEventObject object;
  };
  std::vector<PendingEvent> _pendingEvents;
  bool _deliveryPosted = false;
  std::optional<std::chrono::steady_clock::time_point> _lastDelivery;  // main thread only
  // The scan thread waits here while kMaxEventsInFlight are pending (or until cancelled).
  void waitForRoomInEventQueue(std::unique_lock<std::mutex>& hold);
  void deliverPendingEvents();
  WakeSignal _scanStopWake;
  // Scan thread only: the highest step rank this initialisation reached, and whether a
  // new one was reached since the wait last looked.
  int _initialisationBestStep = -1;
  bool _initialisationStepReached = false;
};

using ScanToolPtr = std::shared_ptr<ScanTool>;
