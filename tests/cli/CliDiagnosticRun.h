// A drivanta-cli command run against the adapter simulator over loopback: what the info,
// readiness and dtc --permanent tests share.
#pragma once

#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"

struct CliDiagnosticRun {
  explicit CliDiagnosticRun(const std::string& profile, std::vector<std::string> faults = {})
      : simulator(arguments(profile, std::move(faults))) {}
  ProgramResult operator()(const std::string& command, std::vector<std::string> args = {}) {
    std::vector<std::string> all = {command, "--host", "127.0.0.1", "--port", std::to_string(simulator.port())};
    if (fast) all.push_back("--fast");
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(cli(), all, home.root());
  }
  static std::vector<std::string> arguments(const std::string& profile, std::vector<std::string> faults) {
    std::vector<std::string> all = {"--profile", Elm327Simulator::profile(profile).string()};
    all.insert(all.end(), faults.begin(), faults.end());
    return all;
  }
  // Paced by the replies: the same answers without the fixed pauses. A start-up that fails
  // takes its full time limit when fast, longer than the fixed polls' limit.
  bool fast = true;
  TemporaryHome home;
  Elm327Simulator simulator;
};
