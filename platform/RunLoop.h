// The main thread's run loop: posted calls, delayed calls and repeating timers.
//
// Calls posted from any thread run on the main thread one at a time, in the order
// posted. The application binds the main loop to Qt's event loop; tests and
// command-line tools use EventLoop and pump it with runUntil.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class RunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;
  using Clock = std::chrono::steady_clock;

  virtual ~RunLoop() = default;

  // Any thread, never waits.
  virtual void post(Task task) = 0;
  // Runs task after delay, and then every delay again after each run when repeating.
  virtual TimerId schedule(Clock::duration delay, Task task, bool repeating = false) = 0;
  virtual void cancel(TimerId timer) = 0;

  // Main thread: run calls until done() holds or the timeout passes; returns done().
  virtual bool runUntil(const std::function<bool()>& done, Clock::duration timeout) = 0;
  // Main thread: run calls until quit() is called (from any thread).
  virtual void run() = 0;
  virtual void quit() = 0;
  virtual bool isMainThread() const = 0;
};

// The process's main run loop (an EventLoop unless another was installed first).
RunLoop& mainRunLoop();
void installMainRunLoop(std::unique_ptr<RunLoop> loop);

class EventLoop : public RunLoop {
 public:
  EventLoop();
  void post(Task task) override;
  TimerId schedule(Clock::duration delay, Task task, bool repeating = false) override;
  void cancel(TimerId timer) override;
  bool runUntil(const std::function<bool()>& done, Clock::duration timeout) override;
  void run() override;
  void quit() override;
  bool isMainThread() const override { return std::this_thread::get_id() == _owner.load(); }

 private:
  struct Timer {
    Clock::time_point due;
    Clock::duration interval;
    bool repeating;
    Task task;
  };
  // Runs at most one ready call, waiting until `until` for one; false when none ran.
  bool runOne(Clock::time_point until, bool honourQuit);

  std::atomic<std::thread::id> _owner;  // the thread that runs the loop
  std::mutex _lock;
  std::condition_variable _wake;
  std::deque<Task> _tasks;
  std::map<TimerId, Timer> _timers;
  TimerId _nextTimer = 1;
  bool _quit = false;
};
