#include "storage/PacedSync.h"

#include "platform/RunLoop.h"

void PacedSync::wrote(const std::weak_ptr<void>& owner, const std::function<void()>& sync) {
  _dirty = true;
  const auto now = std::chrono::steady_clock::now();
  if (now - _lastSync >= kInterval) {
    sync();
    synced();
    return;
  }
  if (_syncScheduled) return;
  // The last writes before a pause are synced by the run loop, not by the next write.
  _syncScheduled = true;
  mainRunLoop().schedule(_lastSync + kInterval - now, [this, owner, sync] {
    auto alive = owner.lock();  // this schedule lives as long as its owner
    if (!alive) return;
    _syncScheduled = false;
    if (_dirty) {
      sync();
      synced();
    }
  });
}

void PacedSync::synced() {
  _dirty = false;
  _lastSync = std::chrono::steady_clock::now();
}
