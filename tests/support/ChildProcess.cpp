#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "platform/Files.h"

extern char** environ;

namespace {
int counter = 0;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::filesystem::path& outputFolder, const std::string& standardInput) {
  ++counter;
  _in = outputFolder / ("child-" + std::to_string(counter) + ".in");
  if (!writeFileAtomically(_in, standardInput)) throw std::runtime_error("cannot write " + _in.string());
  _out = outputFolder / ("child-" + std::to_string(counter) + ".out");
  _err = outputFolder / ("child-" + std::to_string(counter) + ".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, _in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, _out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, _err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argvText{program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int error = posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program.string());
}

ChildProcess::~ChildProcess() {
  if (!_status) {
    ::kill(_pid, SIGKILL);
    int status = 0;
    ::waitpid(_pid, &status, 0);
  }
}

void ChildProcess::signal(int number) {
  if (!_status) ::kill(_pid, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!_status) {
    int status = 0;
    pid_t done = ::waitpid(_pid, &status, WNOHANG);
    if (done == _pid) {
      _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (std::chrono::steady_clock::now() >= until) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return _status;
}

std::string ChildProcess::standardOutput() const { return readTextFile(_out).value_or(""); }
std::string ChildProcess::standardError() const { return readTextFile(_err).value_or(""); }

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& outputFolder, const std::string& standardInput) {
  ChildProcess child(program, args, outputFolder, standardInput);
  auto status = child.wait(std::chrono::seconds(60));
  return {status.value_or(-1), child.standardOutput(), child.standardError()};
}
