// Start-up to the first painted frame: the real program, offscreen, from the fork
// to its "first frame" line (DRIVANTA_REPORT_FIRST_FRAME=quit).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// Runs the program once; the seconds until it reported its first frame, or -1.
double secondsToFirstFrame(const std::string& scale) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = DRIVANTA_PROGRAM;
  std::string scaleOption = "--scale=" + scale;
  char* argv[] = {program.data(), scaleOption.data(), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  double seconds = -1;
  if (!failed) {
    char buffer[64];
    ssize_t got = read(out[0], buffer, sizeof buffer);  // "first frame\n"
    if (got > 0) seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitpid(pid, nullptr, 0);
  }
  close(out[0]);
  return seconds;
}

void BM_StartupToFirstFrame(benchmark::State& state, const char* scale) {
  const auto home = std::filesystem::temp_directory_path() / ("drivanta-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("DRIVANTA_REPORT_FIRST_FRAME", "quit", 1);
  for (auto _ : state) {
    double seconds = secondsToFirstFrame(scale);
    if (seconds < 0) {
      state.SkipWithError("the program did not report its first frame");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove_all(home);
}
}  // namespace

BENCHMARK_CAPTURE(BM_StartupToFirstFrame, scale1, "1")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, scale15, "1.5")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, scale2, "2")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
