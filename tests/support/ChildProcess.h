// A program run by a test, with its output collected in files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  // Starts program with args; standard output and error go to files in outputFolder,
  // standard input reads the given text (nothing by default).
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& outputFolder, const std::string& standardInput = "");
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return _pid; }
  void signal(int number);
  // The exit status (128 + signal when killed by one), or none if it still runs after timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  std::string standardOutput() const;
  std::string standardError() const;

 private:
  pid_t _pid = -1;
  std::optional<int> _status;
  std::filesystem::path _in, _out, _err;
};

struct ProgramResult {
  int status = -1;
  std::string out, err;
};
// Runs program to its end (killed after 60 s).
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& outputFolder, const std::string& standardInput = "");
