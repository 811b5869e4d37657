#include "scantool/TargetRotation.h"

#include <algorithm>

void TargetRotation::setTargets(std::optional<std::vector<int>> targets) {
  _targets = std::move(targets);  // the pass index stays; it wraps by itself
  split();
}

void TargetRotation::setPriority(std::vector<int> priority) {
  _priority = std::move(priority);
  split();
  _passIndex = 0;
}

void TargetRotation::split() {
  _priorityPass.clear();
  _background.clear();
  if (!_targets || _priority.empty()) return;
  for (int target : *_targets) {
    bool first = std::find(_priority.begin(), _priority.end(), target) != _priority.end();
    (first ? _priorityPass : _background).push_back(target);
  }
  if (_backgroundIndex >= _background.size()) _backgroundIndex = 0;
}

const std::vector<int>& TargetRotation::pass(bool usePriority) const {
  static const std::vector<int> kNone;
  if (prioritised(usePriority)) return _priorityPass;
  return _targets ? *_targets : kNone;
}

bool TargetRotation::startPassIfEnded(bool usePriority) {
  if (_passIndex < pass(usePriority).size()) return false;
  _passIndex = 0;
  return true;
}

bool TargetRotation::backgroundDue(Clock::time_point now) const {
  return !_background.empty() && !_lastWasBackground && (!_nextBackgroundTurn || now >= *_nextBackgroundTurn);
}

std::optional<int> TargetRotation::takeIf(Clock::time_point now, bool usePriority,
                                          const std::function<bool(int)>& accept) {
  const std::vector<int>& entries = pass(usePriority);
  if (_passIndex >= entries.size()) return std::nullopt;
  if (prioritised(usePriority) && backgroundDue(now)) {
    int target = _background[_backgroundIndex];
    if (!accept(target)) return std::nullopt;
    _backgroundIndex = (_backgroundIndex + 1) % _background.size();
    _lastWasBackground = true;
    _nextBackgroundTurn = now + _backgroundPeriod / static_cast<std::chrono::milliseconds::rep>(_background.size());
    return target;
  }
  int target = entries[_passIndex];
  if (!accept(target)) return std::nullopt;
  ++_passIndex;
  _lastWasBackground = false;
  return target;
}

std::size_t TargetRotation::entriesPerPass(bool usePriority) const {
  return prioritised(usePriority) ? 2 * _priorityPass.size() : pass(usePriority).size();
}
