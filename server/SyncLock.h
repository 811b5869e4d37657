// One synchronisation with the server per user at a time, whichever program runs it
// (the window, its background sync, drivanta-cli): two runs at once would post every
// waiting upload file twice. The turn is an flock() on "Sync.lock" in the documents
// folder, taken by the bulk workers on their threads before they send anything.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

class FileLock;

class SyncTurn {
 public:
  SyncTurn() = default;  // no documents folder: nothing to share, nothing to hold
  explicit SyncTurn(std::shared_ptr<FileLock> lock) : _lock(std::move(lock)) {}
  SyncTurn(SyncTurn&&) = default;
  SyncTurn& operator=(SyncTurn&&) = default;
  // The lock goes on the main thread, after every callback the worker posted before:
  // the accepted files are deleted there, and the next run must not find them.
  ~SyncTurn();

 private:
  std::shared_ptr<FileLock> _lock;
};

// Waits (one INFO line) while another program's run holds the turn; none when cancelled
// meanwhile. The workers of this program share one turn.
std::optional<SyncTurn> waitForSyncTurn(const std::atomic<bool>& cancelled);
// True when another program's run holds the turn at this moment.
bool syncRunsElsewhere();
