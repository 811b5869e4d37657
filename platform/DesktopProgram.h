// Starting the desktop's helper programs (xdg-email, xdg-open, xdg-mime): always an
// argument vector, never a shell command line, so no text from data is ever parsed.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/PlatformError.h"

namespace desktop {

// The first executable file of that name in PATH; none when there is none.
std::optional<std::filesystem::path> findExecutable(const std::string& name);

struct ProgramResult {
  bool finished = false;  // false: still running when the wait ended (it is reaped later)
  int exitStatus = -1;    // valid when finished; -1 when it died of a signal
  std::string output;     // standard output, when captured
};

// Runs argv[0] (looked up in PATH) with standard input from /dev/null and waits up to
// `wait` for it to end. None with the error when it cannot be started.
std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv, std::chrono::milliseconds wait,
                                        bool captureOutput, PlatformError* error);

}  // namespace desktop
