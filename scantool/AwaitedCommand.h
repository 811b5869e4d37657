// The request a driver is waiting on, and since when: lets a driver give up on a
// reply that never comes instead of stalling the scan.
#pragma once

#include <algorithm>
#include <chrono>

#include "scantool/ScanToolCommand.h"

class AwaitedCommand {
 public:
  void start(const ScanToolCommandPtr& command) {
    _command = command;
    _sentAt = std::chrono::steady_clock::now();
  }
  void clear() { _command = nullptr; }
  bool active() const { return _command != nullptr; }
  bool overdue(std::chrono::milliseconds limit) const {
    return _command && std::chrono::steady_clock::now() - _sentAt >= limit;
  }
  // How long until the reply is overdue (the whole limit when nothing is awaited).
  std::chrono::milliseconds timeLeft(std::chrono::milliseconds limit) const {
    if (!_command) return limit;
    auto left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - _sentAt);
    return std::max(left, std::chrono::milliseconds(0));
  }
  // The command, no longer awaited.
  ScanToolCommandPtr take() {
    ScanToolCommandPtr command = std::move(_command);
    _command = nullptr;
    return command;
  }

 private:
  ScanToolCommandPtr _command;
  std::chrono::steady_clock::time_point _sentAt;
};
