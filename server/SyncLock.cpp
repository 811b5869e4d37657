#include "server/SyncLock.h"

#include <chrono>
#include <thread>

#include "platform/FileLock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

namespace {
constexpr const char* kSyncLockName = "Sync.lock";
constexpr std::chrono::milliseconds kSyncLockPoll{100};
}  // namespace

SyncTurn::~SyncTurn() {
  if (_lock) mainRunLoop().post([lock = std::move(_lock)] {});
}

std::optional<SyncTurn> waitForSyncTurn(const std::atomic<bool>& cancelled) {
  auto documents = paths::documentsFolder();
  if (!documents) return SyncTurn();
  bool told = false;
  while (!cancelled.load()) {
    if (auto lock = FileLock::tryLock(*documents / kSyncLockName)) return SyncTurn(std::make_shared<FileLock>(std::move(*lock)));
    if (!told) LOG_INFO("Another program is synchronising with the server; waiting for it to finish");
    told = true;
    std::this_thread::sleep_for(kSyncLockPoll);
  }
  return std::nullopt;
}

bool syncRunsElsewhere() {
  auto documents = paths::documentsFolder();
  return documents && !FileLock::tryLock(*documents / kSyncLockName);
}
