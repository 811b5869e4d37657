// The dashboard showing about 40 rows of a simulated car, polled as fast as the shipped
// scan loop allows, for a bounded time: prints the process's CPU share and its resident
// memory at the start and the end (and each minute), and the replies recorded.
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 build/bench/livescreens/dashboard_soak [seconds] [--fast] [--all-in-view] [--quick-scan] [--ecu-ms N]
// --fast: the "Fast Polling" setting against the simulator without latency; --all-in-view:
// a window tall enough for every row, so that every PID is polled at full rate;
// --quick-scan: no car, so nothing is recorded (the scan and the screen alone); --ecu-ms N:
// the simulated car answers N ms after each request, as a real bus does.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/QtRunLoop.h"
#include "screens/dashboard/CarDashboardViewController.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationController.h"
#include "storage/CarObject.h"
#include "storage/ReplyHistory.h"
#include "storage/SqliteDatabase.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TestSupport.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// 37 PIDs, four of them oxygen sensors with two rows each: 41 rows.
const char* kProfile = R"({"name": "soak", "protocol": "6", "ecus": [{"name": "engine", "address": "7E8",
  "pids": ["01", "03", "04", "05", "06", "07", "0B", "0C", "0D", "0E", "0F", "10", "11", "13", "14", "15",
           "1C", "1F", "21", "2F", "30", "31", "33", "3C", "42", "43", "44", "45", "46", "47", "49", "4A",
           "4C", "4D", "4E", "16", "17"],
  "fixed": {"1C": "06", "16": "7F 80", "17": "6A 82"}, "storedCodes": ["P0133"], "pendingCodes": []}]})";

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  installQtMainRunLoop();
  diagnosticlog::setEchoToStandardError(false);
  int seconds = 600;
  bool fast = false, allInView = false, quickScan = false;
  std::string ecuMs = "0";
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--fast") fast = true;
    else if (argument == "--all-in-view") allInView = true;
    else if (argument == "--quick-scan") quickScan = true;
    else if (argument == "--ecu-ms" && i + 1 < argc) ecuMs = argv[++i];
    else seconds = std::stoi(argument);
  }

  TemporaryHome home;
  std::filesystem::path profile = home.root() / "soak.json";
  std::ofstream(profile) << kProfile;
  std::filesystem::path trace = home.root() / "trace.txt";  // the requests answered, counted at the end
  Elm327Simulator simulator({"--profile", profile.string(), "--trace", trace.string(), "--ecu-ms", ecuMs});
  SettingsManager::defaultManager().setScanToolIPAddress(simulator.host());
  SettingsManager::defaultManager().setScanToolPortNumber(simulator.port());
  SettingsManager::defaultManager().setFastPolling(fast);

  auto* root = new Screen;
  AppWindow window(root);
  if (allInView) window.resize(320, 6000);
  window.show();
  auto car = CarObject::newCar();
  car->setName(std::string("Soak"));
  auto* dashboard = new CarDashboardViewController(quickScan ? nullptr : car);
  window.navigationController()->pushScreen(dashboard, false);
  if (!pumpUntil([&] { return !dashboard->initializingScanTool() && !dashboard->rows().keys.empty(); },
                 std::chrono::seconds(30))) {
    std::fprintf(stderr, "the dashboard did not initialise\n");
    return 1;
  }
  pumpFor(std::chrono::milliseconds(200));
  std::printf("rows: %zu, in view: %lld\n", dashboard->rows().keys.size(),
              static_cast<long long>(dashboard->tableView()->indexPathsForVisibleRows().size()));

  auto wallStart = std::chrono::steady_clock::now();
  double cpuStart = cpuSeconds();
  std::printf("start: RSS %ld KiB\n", residentKiB());
  for (int elapsed = 0; elapsed < seconds;) {
    int step = std::min(60, seconds - elapsed);
    pumpFor(std::chrono::seconds(step));
    elapsed += step;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%4d s: CPU %.1f %% of one core, RSS %ld KiB\n", elapsed, 100.0 * (cpuSeconds() - cpuStart) / wall,
                residentKiB());
    std::fflush(stdout);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  window.navigationController()->popScreen(false);  // leaves: cancels the scan, persists
  pumpFor(std::chrono::milliseconds(1500));         // the reply history commits on its clock
  sqlite::Database history(home.documents() / ReplyHistory::kFileName);
  auto rows = history.prepare("SELECT count(*) FROM replies");
  long long recorded = rows.isValid() && rows.step() == SQLITE_ROW ? rows.columnInteger(0) : -1;
  std::ifstream requests(trace);
  long long requestCount = std::count(std::istreambuf_iterator<char>(requests), std::istreambuf_iterator<char>(), '\n');
  std::printf("requests: %lld (%.0f a second), replies recorded: %lld (%.0f a second)\n", requestCount,
              static_cast<double>(requestCount) / wall, recorded, static_cast<double>(recorded) / wall);
  return 0;
}
