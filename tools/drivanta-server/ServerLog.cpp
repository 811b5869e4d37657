#include "tools/drivanta-server/ServerLog.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace serverlog {

void write(const std::string& text) {
  static std::mutex lock;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::lock_guard<std::mutex> hold(lock);
  std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
  std::fflush(stderr);
}

}  // namespace serverlog
