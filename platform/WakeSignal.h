// A file descriptor that another thread makes readable, so that a thread waiting in
// poll(2) on a socket or a serial line also wakes for it (an eventfd).
#pragma once

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void raise();  // readable until cleared; safe from any thread
  void clear();
  int fd() const { return _fd; }

 private:
  int _fd;
};
