// drivanta-cli record: a headless data logger. Scans an ELM327 and keeps every reply
// for the car exactly as the dashboard does, until the time is up or it is told to stop.
#include <cstdio>

#include "platform/RunLoop.h"
#include "platform/Uuid.h"
#include "scantool/ScanTool.h"
#include "scantool/WifiScanTool.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {

class RecordingDelegate : public ScanToolDelegate {
 public:
  explicit RecordingDelegate(CarObjectPtr car) : _car(std::move(car)) {}

  void scanToolDidInitialize(ScanTool& tool) override {
    auto supported = tool.supportedSensors();
    std::printf("adapter ready, polling %zu PIDs\n", supported.size());
    std::fflush(stdout);
    tool.setSensorScanTargets(supported);
  }
  void scanToolDidFailToInitialize(ScanTool&) override { failed = true; }
  void scanToolDidDisconnect(ScanTool&) override { disconnected = true; }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& responses) override {
    if (!responses) return;
    for (const auto& response : *responses) {
      ScanToolResponseCacheManager::defaultCacheManager().addScanToolResponseForCar(response, _car->carID());
      ++recorded;
    }
    _car->setSynchronized(false);
  }

  bool failed = false;
  bool disconnected = false;
  std::size_t recorded = 0;

 private:
  CarObjectPtr _car;
};

// Runs the main loop until every call queued so far has run.
void runQueuedCalls() {
  bool reached = false;
  mainRunLoop().post([&] { reached = true; });
  mainRunLoop().runUntil([&] { return reached; }, std::chrono::seconds(5));
}

int record(const std::vector<std::string>& args) {
  cli::Arguments options(args, {"--car", "--host", "--port", "--seconds"}, {});
  auto port = options.integer("--port", 1, 65535);
  auto seconds = options.integer("--seconds", 1, 7 * 24 * 3600);
  if (!options.ok()) return cli::fail(options.error());
  auto carID = options.value("--car");
  auto host = options.value("--host");
  if (!carID || !host || !port) return cli::fail("record needs --car ID --host H --port P");
  if (!isCanonicalUUID(*carID)) return cli::fail("not a car identifier (upper-case UUID): " + *carID);
  auto car = CarObjectCacheManager::defaultCacheManager().carForID(*carID);
  if (!car) return cli::fail("no car " + *carID + " (see drivanta-cli cars)", 1);

  cli::installStopHandlers();
  auto tool = ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327);
  auto wifi = std::dynamic_pointer_cast<WifiScanTool>(tool);
  if (!wifi) return cli::fail("no ELM327 driver in this build", 1);
  wifi->setHost(*host);
  wifi->setPort(static_cast<int>(*port));
  auto delegate = std::make_shared<RecordingDelegate>(car);
  tool->setDelegate(delegate);
  tool->startScan();

  // Signals only set a flag: a short timer lets the loop notice it.
  auto poll = mainRunLoop().schedule(std::chrono::milliseconds(50), [] {}, true);
  const auto until = RunLoop::Clock::now() + std::chrono::seconds(seconds.value_or(0));
  mainRunLoop().runUntil(
      [&] {
        return cli::stopRequested() || delegate->failed || delegate->disconnected ||
               (seconds && RunLoop::Clock::now() >= until);
      },
      seconds ? std::chrono::seconds(*seconds) + std::chrono::seconds(1) : std::chrono::hours(24 * 365));
  mainRunLoop().cancel(poll);

  tool->cancelScan();
  runQueuedCalls();  // replies already on their way to the main thread are kept too
  tool->setDelegate(nullptr);

  // The orderly shutdown: car archive, then the reply cache.
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  ScanToolResponseCacheManager::defaultCacheManager().persistArchive();

  std::printf("recorded %zu replies; car %s has %zu upload files\n", delegate->recorded, carID->c_str(),
              carfolder::uploadFilesForCarID(*carID).size());
  if (delegate->failed) return cli::fail("the adapter did not initialise", 1);
  return 0;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_record, "record", "record --car ID --host H --port P [--seconds N]", record);
