// The real ELM327 driver over a serial line: the simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/ScanToolSettings.h"
#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "scantool/ScanToolConnection.h"
#include "scantool/elm327/ELM327.h"
#include "tests/scantool/RecordingDelegate.h"
#include "tests/serial/TestTerminal.h"
#include "tests/support/PtySimulator.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Keeps the text of every stream error as well.
class ErrorRecordingDelegate : public RecordingDelegate {
 public:
  void scanToolDidReceiveError(ScanTool& tool, const std::optional<PlatformError>& error) override {
    // The base class records the event first, so has("error") and count("error") keep working
    // beside the texts.
    RecordingDelegate::scanToolDidReceiveError(tool, error);
    // A report without an error adds an empty string, so the size of the list still equals the
    // number of reports.
    errors.push_back(error ? error->localizedDescription : "");
  }
  std::vector<std::string> errors;
};

// The simulator answers at once, so initialisation may poll faster than the shipped 0.5 s.
ScanToolPacing fastPacing() {
  ScanToolPacing pacing;
  pacing.initPollInterval = 50ms;
  // ALineThatGoesAwayMidScanIsADisconnectOnce waits 1500 ms to get past this limit; raise both
  // together.
  pacing.replyTimeLimit = 1000ms;
  return pacing;
}

struct SerialScan {
  explicit SerialScan(const std::string& device, int baudRate = kDefaultSerialBaudRate) {
    // The cast is not checked at run time: it relies on the factory returning an ELM327 for this
    // device type.
    tool = std::static_pointer_cast<ELM327>(ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327));
    ScanToolConnection connection;
    connection.kind = ScanToolConnection::Kind::Serial;
    connection.serialDevice = device;
    connection.baudRate = baudRate;
    connectScanTool(*tool, connection);
    // Pacing and delegate are set here, before a test calls startScan(), so the first events are
    // recorded and already follow the fast timing.
    tool->setPacing(fastPacing());
    tool->setDelegate(delegate);
  }
  // A failed ASSERT returns from the test early; cancelling here still ends the scan before the
  // tool and the delegate are released.
  ~SerialScan() { cancel(); }
  bool waitFor(const std::string& event, std::chrono::milliseconds timeout = 15s) {
    return pumpUntil([&] { return delegate->has(event); }, timeout);
  }
  // Cancelling ends the scan promptly, whatever happened to the line.
  bool cancel() {
    // A tool that is no longer scanning is not cancelled again. The result is true only if
    // didCancel was recorded, now or earlier.
    if (tool->scanning()) tool->cancelScan();
    return pumpUntil([&] { return delegate->has("didCancel"); }, 5s);
  }

  std::shared_ptr<ELM327> tool;
  // Member initialisers run before the constructor's body, so the delegate already exists when
  // setDelegate is called there.
  std::shared_ptr<ErrorRecordingDelegate> delegate = std::make_shared<ErrorRecordingDelegate>();
};

}  // namespace

TEST(SerialTransport, InitialisesAndPollsOverTheLine) {
  TemporaryHome home;
  PtySimulator simulator(home.root());
  SerialScan scan(simulator.devicePath());
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  EXPECT_TRUE(scan.delegate->has("didConnect"));
  EXPECT_EQ(scan.tool->scanToolProtocol(), kScanToolProtocolCAN11bit500KB);
  EXPECT_TRUE(scan.tool->isService01PIDSupported(0x0C));
  // The targets are set only once initialisation is over, when the supported PIDs are known.
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  // Six responses for two PIDs require polling to repeat, and the voltage must arrive alongside
  // them. The loop below accepts either PID and does not demand that both appear.
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 6 && !scan.delegate->voltages.empty(); }));
  for (const auto& record : scan.delegate->responses) {
    EXPECT_EQ(record->mode(), 1u);
    EXPECT_TRUE(record->pid() == 0x0C || record->pid() == 0x0D);
  }
  EXPECT_NE(scan.delegate->voltages.front().find('V'), std::string::npos);
  EXPECT_TRUE(scan.delegate->errors.empty());
  EXPECT_TRUE(scan.delegate->allOnMainThread);
  EXPECT_TRUE(scan.cancel());
}

TEST(SerialTransport, AutomaticRateFindsTheAdaptersRate) {
  TemporaryHome home;
  PtySimulator simulator(home.root(), {"--baud-mismatch", "115200"});
  {
    // The inner block matters: its end destroys this scan and frees the line, which is held
    // exclusively, before the second scan opens it.
    SerialScan wrongRate(simulator.devicePath(), kDefaultSerialBaudRate);
    wrongRate.tool->startScan();
    // A wrong fixed rate is no open error. The line opens, but the replies are unreadable and
    // initialisation fails.
    ASSERT_TRUE(wrongRate.waitFor("didFailToInitialize")) << "garbage at 38400 baud";
    EXPECT_FALSE(wrongRate.delegate->has("didConnect"));
  }
  // The capture starts before the scan so that it catches the line naming the rate found.
  LogCapture log;
  SerialScan scan(simulator.devicePath(), kSerialBaudRateAuto);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  EXPECT_TRUE(log.contains(simulator.devicePath() + " answers at 115200 baud"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  EXPECT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 3; }));
}

TEST(SerialTransport, FailuresToOpenAreReportedOnceAndTheScanEnds) {
  TemporaryHome home;
  TestTerminal quiet;  // a line where no adapter answers
  PtySimulator simulator(home.root());
  // The holder lives until the test ends, so the simulator's line stays taken through every case.
  SerialScan holder(simulator.devicePath());  // another program has the adapter
  holder.tool->startScan();
  // Without this wait the busy case could reach the line before the holder has opened it.
  ASSERT_TRUE(holder.waitFor("didConnect"));

  struct Case {
    std::string device;
    int baudRate;
    std::string message;
  };
  const std::string missing = (home.root() / "rfcomm7").string();
  const Case cases[] = {
      {missing, kDefaultSerialBaudRate, "no such device: " + missing + "; is the adapter plugged in?"},
      {simulator.devicePath(), kDefaultSerialBaudRate,
       "device busy: " + simulator.devicePath() + " is in use by another program"},
      {quiet.path, kSerialBaudRateAuto, "no answer from the adapter on " + quiet.path + " at any rate tried"},
  };
  for (const auto& c : cases) {
    SerialScan scan(c.device, c.baudRate);
    scan.tool->startScan();
    // The automatic case reports only after every rate has gone unanswered, so it takes far longer
    // than the other two but must fit the 15 s default.
    ASSERT_TRUE(scan.waitFor("error")) << c.device;
    ASSERT_EQ(scan.delegate->errors.size(), 1u);
    // Only the start is compared, since the automatic case's message goes on to list the rates and
    // a hint.
    EXPECT_EQ(scan.delegate->errors.front().rfind(c.message, 0), 0u) << scan.delegate->errors.front();
    EXPECT_FALSE(scan.delegate->has("didConnect"));
    EXPECT_TRUE(scan.cancel()) << "no hang after " << c.message;
    // Counted again after the cancel, which must not raise a second report.
    EXPECT_EQ(scan.delegate->count("error"), 1u);
  }
}

TEST(SerialTransport, WithoutPermissionTheGroupToJoinIsNamed) {
  // Mode bits do not stop root, so the chmod below would provoke no failure.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any device";
  TestTerminal terminal;
  ::chmod(terminal.path.c_str(), 0);
  SerialScan scan(terminal.path);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("error"));
  // The text is checked only up to the group, whose name depends on the machine.
  EXPECT_EQ(scan.delegate->errors.front().rfind("permission denied: " + terminal.path + "; join the group", 0), 0u);
  EXPECT_NE(scan.delegate->errors.front().find("sudo usermod -aG"), std::string::npos);
  EXPECT_TRUE(scan.cancel());
}

TEST(SerialTransport, ALineThatGoesAwayMidScanIsADisconnectOnce) {
  TemporaryHome home;
  PtySimulator simulator(home.root());
  SerialScan scan(simulator.devicePath());
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C});
  // Two responses show that polling is under way, so the line is lost in the middle of a scan and
  // not during its start.
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 2; }));
  simulator.stop();  // the cable is pulled
  ASSERT_TRUE(scan.waitFor("didDisconnect", 5s));
  // The limit from fastPacing is 1000 ms, so a request left unanswered by the hang-up would run
  // out within these 1500 ms and could cause a second report.
  pumpFor(1500ms);  // past the reply time limit: still one report
  EXPECT_EQ(scan.delegate->count("didDisconnect"), 1u);
  EXPECT_TRUE(scan.delegate->errors.empty());
  EXPECT_TRUE(scan.cancel());
}

TEST(SerialTransport, TheSettingsChooseTheConnectionAndWifiStaysTheDefault) {
  TemporaryHome home;
  PtySimulator simulator(home.root());
  SettingsManager& settings = SettingsManager::defaultManager();
  settings.setScanToolIPAddress(std::string("127.0.0.1"));
  settings.setScanToolPortNumber(1);  // nothing listens there
  settings.setScanToolSerialDevice(simulator.devicePath());
  auto wifi = scanToolConnectionFromSettings();
  EXPECT_EQ(wifi.kind, ScanToolConnection::Kind::Wifi);
  EXPECT_EQ(wifi.host, "127.0.0.1");
  EXPECT_EQ(wifi.port, 1);

  settings.setScanToolConnection(kScanToolConnectionSerial);
  settings.setScanToolBaudRate(kSerialBaudRateAuto);
  auto serial = scanToolConnectionFromSettings();
  EXPECT_EQ(serial.kind, ScanToolConnection::Kind::Serial);
  EXPECT_EQ(serial.serialDevice, simulator.devicePath());
  EXPECT_EQ(serial.baudRate, kSerialBaudRateAuto);

  auto tool = ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327);
  ASSERT_EQ(tool->scanToolDeviceType(), kScanToolDeviceTypeELM327);
  connectScanTool(static_cast<WifiScanTool&>(*tool), serial);  // as the dashboard connects its tool
  tool->setPacing(fastPacing());
  auto delegate = std::make_shared<RecordingDelegate>();
  tool->setDelegate(delegate);
  tool->startScan();
  EXPECT_TRUE(pumpUntil([&] { return delegate->has("didInitialize"); }));
  tool->cancelScan();
  EXPECT_TRUE(pumpUntil([&] { return delegate->has("didCancel"); }, 5s));
}

// Fast polling on a serial line turns the adapter's spaces off: the replies still decode,
// live values and a multi-line vehicle information reply alike.
TEST(SerialTransport, FastPollingTurnsSpacesOffAndRepliesStillDecode) {
  TemporaryHome home;
  auto trace = home.root() / "trace";
  PtySimulator simulator(home.root(), {"--trace", trace.string()});
  SerialScan scan(simulator.devicePath());
  ScanToolPacing pacing = fastPacing();
  pacing.fast = true;
  scan.tool->setPacing(pacing);
  scan.tool->startScan();
  ASSERT_TRUE(scan.waitFor("didInitialize"));
  EXPECT_NE(readTextFile(trace).value_or("").find("AT S0"), std::string::npos);
  scan.tool->setSensorScanTargets(std::vector<int>{0x0C, 0x0D});
  ASSERT_TRUE(pumpUntil([&] { return scan.delegate->responses.size() >= 6; }));
  for (const auto& record : scan.delegate->responses) {
    ASSERT_TRUE(record->data());
    EXPECT_EQ(record->data()->size(), record->pid() == 0x0C ? 2u : 1u) << "PID " << record->pid();
  }
  scan.tool->setSensorScanTargets(std::vector<int>{});
  scan.delegate->responses.clear();
  scan.tool->getVehicleInformation(0x02);
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& record : scan.delegate->responses)
      if (record->mode() == 9 && record->data() && record->data()->size() >= 17) return true;
    return false;
  }));
  EXPECT_TRUE(scan.cancel());
}
