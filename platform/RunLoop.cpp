#include "platform/RunLoop.h"

namespace {
std::mutex g_mainLoopLock;
std::unique_ptr<RunLoop> g_mainLoop;
}  // namespace

RunLoop& mainRunLoop() {
  std::lock_guard<std::mutex> hold(g_mainLoopLock);
  if (!g_mainLoop) g_mainLoop = std::make_unique<EventLoop>();
  return *g_mainLoop;
}

void installMainRunLoop(std::unique_ptr<RunLoop> loop) {
  std::lock_guard<std::mutex> hold(g_mainLoopLock);
  g_mainLoop = std::move(loop);
}

EventLoop::EventLoop() : _owner(std::this_thread::get_id()) {}

// Wakes the loop before letting go of the lock: once the call has run, the loop may be
// destroyed (at exit), and a poster on a detached thread must not touch it any more.
void EventLoop::post(Task task) {
  std::lock_guard<std::mutex> hold(_lock);
  _tasks.push_back(std::move(task));
  _wake.notify_one();
}

RunLoop::TimerId EventLoop::schedule(Clock::duration delay, Task task, bool repeating) {
  std::lock_guard<std::mutex> hold(_lock);  // and wakes the loop under it, as post() does
  TimerId id = _nextTimer++;
  _timers.emplace(id, Timer{Clock::now() + delay, delay, repeating, std::move(task)});
  _wake.notify_one();
  return id;
}

void EventLoop::cancel(TimerId timer) {
  std::lock_guard<std::mutex> hold(_lock);
  _timers.erase(timer);
}

bool EventLoop::runOne(Clock::time_point until, bool honourQuit) {
  std::unique_lock<std::mutex> hold(_lock);
  for (;;) {
    if (!_tasks.empty()) {
      Task task = std::move(_tasks.front());
      _tasks.pop_front();
      hold.unlock();
      task();
      return true;
    }
    auto now = Clock::now();
    auto next = _timers.end();
    for (auto it = _timers.begin(); it != _timers.end(); ++it) {
      if (next == _timers.end() || it->second.due < next->second.due) next = it;
    }
    if (next != _timers.end() && next->second.due <= now) {
      TimerId id = next->first;
      Task task = next->second.task;
      if (!next->second.repeating) _timers.erase(next);
      hold.unlock();
      task();
      hold.lock();
      // Re-arm after the run, so a slow tick never queues up behind itself.
      auto again = _timers.find(id);
      if (again != _timers.end()) again->second.due = Clock::now() + again->second.interval;
      return true;
    }
    if ((honourQuit && _quit) || now >= until) return false;
    auto wakeAt = until;
    if (next != _timers.end() && next->second.due < wakeAt) wakeAt = next->second.due;
    _wake.wait_until(hold, wakeAt);
  }
}

bool EventLoop::runUntil(const std::function<bool()>& done, Clock::duration timeout) {
  _owner.store(std::this_thread::get_id());
  auto until = Clock::now() + timeout;
  while (!done()) {
    runOne(until, false);
    // Checked after every call too: calls posted as fast as they run must not hold the
    // caller past its deadline (a scan that outpaces its reader never let it stop).
    if (Clock::now() >= until) return done();
  }
  return true;
}

void EventLoop::run() {
  _owner.store(std::this_thread::get_id());
  {
    std::lock_guard<std::mutex> hold(_lock);
    _quit = false;
  }
  for (;;) {
    runOne(Clock::now() + std::chrono::hours(1), true);
    std::lock_guard<std::mutex> hold(_lock);
    if (_quit) return;
  }
}

void EventLoop::quit() {
  std::lock_guard<std::mutex> hold(_lock);  // and wakes the loop under it, as post() does
  _quit = true;
  _wake.notify_all();
}
