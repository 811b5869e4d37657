#include "server/ServerDeadlines.h"

#include <mutex>

namespace {
std::mutex g_lock;  // workers read them from their threads
ServerDeadlines g_deadlines = ServerDeadlines::builtIn();
}  // namespace

ServerDeadlines ServerDeadlines::builtIn() {
  using std::chrono::seconds;
  return {seconds(DRIVANTA_CONNECT_TIMEOUT_SECONDS), seconds(DRIVANTA_UPLOAD_DEADLINE_SECONDS),
          seconds(DRIVANTA_REQUEST_DEADLINE_SECONDS)};
}

ServerDeadlines serverDeadlines() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_deadlines;
}

void setServerDeadlines(const ServerDeadlines& deadlines) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_deadlines = deadlines;
}
