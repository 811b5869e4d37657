// Time as the simulated car sees it: the wall clock, or a fixed step per request so that a
// run with the same seed and the same commands gives the same replies.
#pragma once

#include <chrono>

namespace elmsim {

class ModelClock {
 public:
  explicit ModelClock(int stepMs) : _stepMs(stepMs), _start(std::chrono::steady_clock::now()) {}

  // Seconds since the simulation began, moved on by one step in stepped mode.
  double tick() {
    if (_stepMs > 0) return static_cast<double>(++_steps) * _stepMs / 1000.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
  }

 private:
  int _stepMs;
  long long _steps = 0;
  std::chrono::steady_clock::time_point _start;
};

}  // namespace elmsim
