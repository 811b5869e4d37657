#include "storage/StorageWriteFailure.h"

#include <atomic>

#include "platform/Log.h"
#include "platform/Notifications.h"

namespace {
std::atomic<bool> g_failing{false};
std::atomic<std::size_t> g_failures{0};
}  // namespace

void reportRecordedDataNotWritten(const std::string& text) {
  ++g_failures;
  if (g_failing.exchange(true)) return;
  LOG_ERROR("%s", text.c_str());
  NotificationCenter::defaultCenter().post(kRecordedDataNotWrittenNotification, nullptr, text);
}

void recordedDataWritten() { g_failing.store(false); }

std::size_t recordedDataWriteFailures() { return g_failures.load(); }
