// When written data is made durable: at once when the last sync is a whole interval old,
// otherwise by a main run loop timer at the end of that interval. The reply journal and
// the reply history keep this one schedule, so a power cut costs both the same second.
// Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class PacedSync {
 public:
  static constexpr std::chrono::seconds kInterval{1};

  // After a write: runs sync now or on the main run loop within the interval, never
  // once owner is gone (owner is the object that holds this schedule).
  void wrote(const std::weak_ptr<void>& owner, const std::function<void()>& sync);
  // The data was made durable another way (emptied, committed with other work).
  void synced();
  bool hasUnsyncedWrites() const { return _dirty; }

 private:
  bool _dirty = false;
  bool _syncScheduled = false;
  std::chrono::steady_clock::time_point _lastSync{};
};
