// Which scan target goes next. Plain: every target in turn, one pass after another.
// With priority targets (the values on screen): a pass is the priority targets alone, in
// the targets' order, and the others form a background rotation beside it; one of them
// joins whenever its clock says, so that each is read at least once per background period,
// and never two in a row, so that the priority targets keep at least half of the requests.
// Not thread-safe: the tool guards it with its lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class TargetRotation {
 public:
  using Clock = std::chrono::steady_clock;

  void setTargets(std::optional<std::vector<int>> targets);
  const std::optional<std::vector<int>>& targets() const { return _targets; }
  // The targets to poll first; the next request starts their pass afresh. Entries that are
  // no target are ignored; none (or none among the targets) is the plain rotation.
  void setPriority(std::vector<int> priority);
  const std::vector<int>& priority() const { return _priority; }
  void setBackgroundPeriod(std::chrono::milliseconds period) { _backgroundPeriod = period; }

  // With usePriority false the rotation is plain whatever the priority targets are.
  // True when the pass had ended: what comes next starts a new one.
  bool startPassIfEnded(bool usePriority);
  // Takes the next entry when accept agrees; none at the end of the pass, or when accept
  // refuses (the entry stays next).
  std::optional<int> takeIf(Clock::time_point now, bool usePriority, const std::function<bool(int)>& accept);
  // The entries of a pass, background turns included: a bound for a pass without a request.
  std::size_t entriesPerPass(bool usePriority) const;

 private:
  bool prioritised(bool usePriority) const { return usePriority && !_priorityPass.empty(); }
  const std::vector<int>& pass(bool usePriority) const;
  bool backgroundDue(Clock::time_point now) const;
  void split();

  std::optional<std::vector<int>> _targets;
  std::vector<int> _priority;
  std::vector<int> _priorityPass;  // the targets that are priority targets, in order
  std::vector<int> _background;    // the other targets, in order
  std::size_t _passIndex = 0;
  std::size_t _backgroundIndex = 0;
  bool _lastWasBackground = false;
  std::optional<Clock::time_point> _nextBackgroundTurn;
  std::chrono::milliseconds _backgroundPeriod{2000};
};
