#include "server/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

void setCurrentThreadPriority(double priority) {
  if (!(priority < 0.5)) return;
  // 0.5 is nice 0, 0 is nice 19; on Linux a nice value set by thread id is per thread.
  int niceValue = static_cast<int>(std::lround((0.5 - std::max(priority, 0.0)) / 0.5 * 19));
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), niceValue);
}
