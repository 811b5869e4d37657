#include "platform/DesktopProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Log.h"

extern char** environ;

namespace desktop {

namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;

PlatformError errorFromErrno(int code, const std::string& program) {
  return PlatformError{code, "NSPOSIXErrorDomain", program + ": " + std::strerror(code)};
}

// A child that outlives the wait is reaped on a thread of its own, so none stays a zombie.
void reapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

std::optional<std::filesystem::path> findExecutable(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      std::filesystem::path candidate = std::filesystem::path(folder) / name;
      if (access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv, std::chrono::milliseconds wait,
                                        bool captureOutput, PlatformError* error) {
  auto fail = [&](int code) -> std::optional<ProgramResult> {
    if (error) *error = errorFromErrno(code, argv.empty() ? "" : argv.front());
    return std::nullopt;
  };
  if (argv.empty()) return fail(EINVAL);
  auto program = findExecutable(argv.front());
  if (!program) return fail(ENOENT);

  int pipeEnds[2] = {-1, -1};
  if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0) return fail(errno);
  // Only our end: a program that leaves a child holding its output must not block us.
  if (captureOutput) fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (captureOutput) posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);

  std::vector<char*> arguments;
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program->c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) close(pipeEnds[1]);
  if (spawned != 0) {
    if (captureOutput) close(pipeEnds[0]);
    return fail(spawned);
  }

  ProgramResult result;
  auto deadline = std::chrono::steady_clock::now() + wait;
  bool outputOpen = captureOutput;
  while (true) {
    if (outputOpen) {
      pollfd readable{pipeEnds[0], POLLIN, 0};
      if (poll(&readable, 1, 20) > 0) {
        char chunk[4096];
        ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
        if (got > 0 && result.output.size() < kMaxOutput) result.output.append(chunk, static_cast<std::size_t>(got));
        if (got == 0) outputOpen = false;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.finished = true;
      result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      reapLater(pid);
      break;
    }
  }
  // What the program wrote just before it ended is still in the pipe.
  while (outputOpen && result.finished) {
    char chunk[4096];
    ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    if (result.output.size() < kMaxOutput) result.output.append(chunk, static_cast<std::size_t>(got));
  }
  if (captureOutput) close(pipeEnds[0]);
  LOG_DEBUG("%s: %s", argv.front().c_str(), result.finished ? "finished" : "still running");
  return result;
}

}  // namespace desktop
