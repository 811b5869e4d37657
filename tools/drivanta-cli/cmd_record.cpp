// drivanta-cli record: a headless data logger. Scans an adapter and keeps every reply
// for the car as the live screens do (storage/RecordedReplies.h), until the time is up or
// it is told to stop.
#include <chrono>
#include <cstdio>

#include "app/DrivantaAppDelegate.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/RecordedReplies.h"
#include "tools/drivanta-cli/CarChoice.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ScanSession.h"

namespace {

class RecordingDelegate : public ScanToolDelegate {
 public:
  RecordingDelegate(CarObjectPtr car, std::size_t customCount) : _car(std::move(car)), _customCount(customCount) {}
  cli::ScanSession* session = nullptr;

  void scanToolDidInitialize(ScanTool& tool) override {
    initialised = true;
    auto supported = tool.supportedSensors();
    std::printf("adapter ready, polling %zu PIDs\n", supported.size());
    if (_customCount > 0) std::printf("and %zu custom parameters\n", _customCount);
    std::fflush(stdout);
    tool.setSensorScanTargets(withCustomScanTargets(supported, _customCount));
  }
  void scanToolDidConnect(ScanTool&) override { _watch.connected(); }
  void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr&, const std::string& reply) override {
    _watch.adapterSaid(reply);
  }
  void scanToolDidFailToInitialize(ScanTool& tool) override { stop(_watch.failure(tool)); }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>& error) override {
    stop(cli::adapterErrorText(error));
  }
  void scanToolDidDisconnect(ScanTool&) override { stop("the adapter closed the connection"); }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& responses) override {
    if (!responses) return;
    recordResponsesForCar(*responses, _car);
    recorded += responses->size();
  }
  // The last event of a scan: every reply it produced has been handed over before it.
  void scanDidCancel(ScanTool&) override { session->scanEnded(); }

  std::string failure;  // why the recording ended early, if it did
  double failedAfterSeconds = 0;
  std::size_t recorded = 0;
  bool initialised = false;

 private:
  cli::InitialisationWatch _watch;
  std::chrono::steady_clock::time_point _started = std::chrono::steady_clock::now();
  void stop(const std::string& reason) {
    if (failure.empty()) {
      failure = reason;
      failedAfterSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
    }
    session->finish();
  }
  CarObjectPtr _car;
  std::size_t _customCount;
};

int record(const std::vector<std::string>& args) {
  cli::Arguments options(args, cli::withScanTargetOptions({"--car", "--seconds"}), {"--fast"});
  auto seconds = options.integer("--seconds", 1, 7 * 24 * 3600);
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("unexpected argument " + options.positional().front());
  auto carText = options.value("--car");
  if (!carText) return cli::fail(std::string("record needs --car CAR ") + cli::kScanTargetUsage);
  auto target = cli::readScanTarget(options);
  if (!target.target) return cli::fail(target.error);
  auto chosen = cli::chooseCar(*carText);
  if (!chosen.car) return cli::fail(chosen.error, chosen.status);
  auto car = chosen.car;
  auto carID = car->carID();

  auto tool = cli::makeScanTool(*target.target);
  if (!tool) return cli::fail("no driver for --device " + target.target->device, 1);
  cli::installStopHandlers();
  auto delegate = std::make_shared<RecordingDelegate>(car, cli::useCustomParameters(*tool).size());
  cli::ScanSession session(tool, delegate);
  delegate->session = &session;
  session.run(static_cast<double>(seconds.value_or(0)));
  tool->setDelegate(nullptr);

  DrivantaAppDelegate().applicationWillTerminate();  // the orderly shutdown: car archive, reply cache

  std::printf("recorded %zu replies; car %s has %zu upload files\n", delegate->recorded, carID->c_str(),
              carfolder::uploadFilesForCarID(*carID).size());
  if (!delegate->failure.empty()) {
    // What came before a dropped link is kept, but the recording did not run its course.
    if (delegate->recorded == 0) return cli::fail(delegate->failure + "; nothing was recorded", cli::kExitFailed);
    char kept[64];
    std::snprintf(kept, sizeof kept, " after %.0f s (%zu replies kept)", delegate->failedAfterSeconds, delegate->recorded);
    return cli::fail(delegate->failure + kept, cli::kExitFailed);
  }
  if (delegate->recorded > 0 || cli::stopRequested()) return cli::kExitSuccess;
  if (!delegate->initialised && session.timeRanOut()) {
    return cli::fail(cli::startUpOutlastedSecondsText(static_cast<double>(*seconds), *tool), cli::kExitFailed);
  }
  return cli::fail("no reply from the car: every request timed out or had no data; is the ignition on?", cli::kExitFailed);
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_record, "record", std::string("record --car CAR ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink] [--seconds N] [--fast]",
                     record);
