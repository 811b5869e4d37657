// The program's own options; everything else is left for Qt (-platform, -style, …).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  bool touch = false;    // touch mode for this run, whatever the setting says
  bool verbose = false;  // every log line on standard error, not only warnings and errors
  std::optional<double> scale;
  std::optional<std::string> server;  // --server: this run's server (never stored)
  std::string error;               // an option of ours that is malformed
  std::vector<char*> qtArguments;  // argv without our options (argv[0] first)
};

CommandLine parseCommandLine(int argc, char** argv);
std::string usageText(const char* program);
