// Stream events on the calling thread: streams attached to a thread's loop report
// open-completed, bytes-available, space-available, error and end events to their
// delegate when that thread runs the loop. Each thread has a loop of its own.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Streams.h"

class StreamDelegate {
 public:
  virtual ~StreamDelegate() = default;
  virtual void streamHandleEvent(Stream* stream, int event) = 0;
};

class StreamEventLoop;

// The part of a stream that a loop drives.
class ScheduledStream {
 public:
  virtual ~ScheduledStream();
  // Not owned; events go to it while it is set.
  void setDelegate(StreamDelegate* delegate) { _delegate = delegate; }
  StreamDelegate* delegate() const { return _delegate; }
  void scheduleInCurrentThreadLoop();
  void removeFromCurrentThreadLoop();
  bool isScheduled() const { return _loop != nullptr; }

 protected:
  friend class StreamEventLoop;
  virtual Stream& stream() = 0;
  // The descriptor and poll() events to wait for; a negative descriptor waits for nothing.
  virtual int pollDescriptor() const = 0;
  virtual short pollInterest() const = 0;
  // poll() found the descriptor ready: queue what that means.
  virtual void descriptorIsReady(short returnedEvents) = 0;
  void queueEvent(int event) { _pendingEvents.push_back(event); }

 private:
  StreamDelegate* _delegate = nullptr;
  StreamEventLoop* _loop = nullptr;
  std::deque<int> _pendingEvents;
};

class StreamEventLoop {
 public:
  // The calling thread's loop.
  static StreamEventLoop& current();
  StreamEventLoop() = default;
  ~StreamEventLoop();
  StreamEventLoop(const StreamEventLoop&) = delete;
  StreamEventLoop& operator=(const StreamEventLoop&) = delete;

  bool hasAttachedStreams() const { return !_streams.empty(); }
  // Waits at most timeout for a stream to become ready, then delivers every event due.
  void runOnce(std::chrono::milliseconds timeout);

 private:
  friend class ScheduledStream;
  void attach(ScheduledStream* stream);
  void detach(ScheduledStream* stream);
  bool isAttached(const ScheduledStream* stream) const;

  std::vector<ScheduledStream*> _streams;
};
