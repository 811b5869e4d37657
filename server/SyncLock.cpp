#include "server/SyncLock.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/FileLock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

namespace {
constexpr const char* kSyncLockName = "Sync.lock";
constexpr std::chrono::milliseconds kSyncLockPoll{100};

// The workers of one program share its turn: the program's own flows keep their runs
// apart (one manual run, a car's background ticks), and a creator's turn would otherwise
// hold up the uploader it starts until the main thread has given it back.
std::mutex g_turnLock;
std::weak_ptr<FileLock> g_turn;

std::shared_ptr<FileLock> takeTurn(const std::filesystem::path& documents) {
  std::lock_guard<std::mutex> hold(g_turnLock);
  if (auto shared = g_turn.lock()) return shared;
  auto lock = FileLock::tryLock(documents / kSyncLockName);
  if (!lock) return nullptr;
  auto shared = std::make_shared<FileLock>(std::move(*lock));
  g_turn = shared;
  return shared;
}
}  // namespace

SyncTurn::~SyncTurn() {
  if (_lock) mainRunLoop().post([lock = std::move(_lock)] {});
}

std::optional<SyncTurn> waitForSyncTurn(const std::atomic<bool>& cancelled) {
  auto documents = paths::documentsFolder();
  if (!documents) return SyncTurn();
  bool told = false;
  while (!cancelled.load()) {
    if (auto turn = takeTurn(*documents)) return SyncTurn(std::move(turn));
    if (!told) LOG_INFO("Another program is synchronising with the server; waiting for it to finish");
    told = true;
    std::this_thread::sleep_for(kSyncLockPoll);
  }
  return std::nullopt;
}

bool syncRunsElsewhere() {
  auto documents = paths::documentsFolder();
  return documents && !takeTurn(*documents);
}
