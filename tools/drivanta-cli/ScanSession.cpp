#include "tools/drivanta-cli/ScanSession.h"

#include "app/SettingsManager.h"
#include "platform/RunLoop.h"
#include "scantool/WifiScanTool.h"
#include "tools/golink-sim/GoLinkSimulator.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace cli {

ScanTargetResult readScanTarget(Arguments& args) {
  ScanTarget target;
  target.device = args.value("--device").value_or("elm327");
  target.fast = args.flag("--fast") || SettingsManager::defaultManager().fastPolling();
  if (target.device != "elm327" && target.device != "kestrix" && target.device != "golink") {
    return {std::nullopt, "--device takes elm327, kestrix or golink"};
  }
  if (target.device == "golink") return {target, {}};
  auto host = args.value("--host");
  if (!host || host->empty()) return {std::nullopt, "--host is required (the adapter's address)"};
  if (!args.value("--port")) return {std::nullopt, "--port is required (the adapter's TCP port)"};
  auto port = args.integer("--port", 1, 65535);
  if (!port) return {std::nullopt, args.error()};
  target.host = *host;
  target.port = static_cast<int>(*port);
  return {target, {}};
}

std::shared_ptr<ScanTool> makeScanTool(const ScanTarget& target) {
  // No accessory can be plugged into this machine: GoLink scans the simulated one.
  if (target.device == "golink") return golinksim::makeSimulatedGoLinkTool();
  int type = target.device == "kestrix" ? kScanToolDeviceTypeKestrixWifi : kScanToolDeviceTypeELM327;
  auto tool = ScanTool::scanToolForDeviceType(type);
  if (tool) tool->setFastPolling(target.fast);
  if (auto wifi = std::dynamic_pointer_cast<WifiScanTool>(tool)) {
    wifi->setHost(target.host);
    wifi->setPort(target.port);
  }
  return tool;
}

ScanSession::ScanSession(std::shared_ptr<ScanTool> tool, std::shared_ptr<ScanToolDelegate> delegate)
    : _tool(std::move(tool)), _delegate(std::move(delegate)) {
  _tool->setDelegate(_delegate);
}

void ScanSession::run(double seconds, const std::function<void()>& everyHalfSecond) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto lastTick = start;
  bool cancelled = false;
  RunLoop& loop = mainRunLoop();
  _tool->startScan();
  while (!_ended) {
    loop.runUntil([&] { return _ended || (_finishRequested && !cancelled); }, std::chrono::milliseconds(50));
    bool timeUp = seconds > 0 && Clock::now() - start >= limit;
    if (!cancelled && (_finishRequested || timeUp || stopRequested())) {
      _tool->cancelScan();
      cancelled = true;
    }
    if (everyHalfSecond && Clock::now() - lastTick >= std::chrono::milliseconds(500)) {
      lastTick = Clock::now();
      everyHalfSecond();
    }
  }
  if (!cancelled) _tool->cancelScan();  // a loop that ended by itself still counts as scanning
}

}  // namespace cli
