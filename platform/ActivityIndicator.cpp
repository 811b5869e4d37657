#include "platform/ActivityIndicator.h"

#include <mutex>

#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"

namespace {

std::mutex g_lock;
int g_running = 0;

// Called under g_lock, so the notifications reach the main thread in the order of the changes.
void announce(bool visible) {
  mainRunLoop().post([visible] {
    NotificationCenter::defaultCenter().post(kNetworkActivityIndicatorChangedNotification, nullptr, visible);
  });
}

}  // namespace

void NetworkActivityIndicator::begin() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_running++ == 0) announce(true);
}

void NetworkActivityIndicator::end() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_running == 0) {
    LOG_ERROR("Network activity ended more often than it began");
    return;
  }
  if (--g_running == 0) announce(false);
}

bool NetworkActivityIndicator::isVisible() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_running > 0;
}
