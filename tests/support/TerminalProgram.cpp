#include "tests/support/TerminalProgram.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Reads what the program writes until the deadline, until it has written `awaited`
// (when given) or until the terminal closes (the program ended).
void readTerminalUntil(int terminal, std::chrono::steady_clock::time_point deadline, std::string& output,
                       const std::string& awaited = {}) {
  while (std::chrono::steady_clock::now() < deadline &&
         (awaited.empty() || output.find(awaited) == std::string::npos)) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) return;
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

TerminalRun runInTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const TerminalSession& session) {
  winsize size{};
  size.ws_col = session.columns;
  size.ws_row = session.lines;
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    std::vector<std::string> copies{program.string()};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    setenv("TERM", "xterm", 1);
    execv(copies[0].c_str(), argv.data());
    _exit(127);
  }
  TerminalRun run;
  if (child < 0) return run;
  if (!session.typed.empty()) {
    [[maybe_unused]] auto written = write(terminal, session.typed.data(), session.typed.size());
  }
  auto now = std::chrono::steady_clock::now;
  if (session.interruptAfter) {
    auto deadline = now() + *session.interruptAfter;
    readTerminalUntil(terminal, deadline, run.output, session.interruptOnceShown);
    readTerminalUntil(terminal, std::min(deadline, now() + session.afterShown), run.output);
    kill(child, SIGINT);
  }
  readTerminalUntil(terminal, now() + std::chrono::seconds(60), run.output);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 100 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(50000);
  if (ended == child) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(terminal);
  return run;
}
