/*
 * Polls the descriptors of a thread's attached streams and hands their queued events to delegates.
 * Polling only queues; delivery follows in a second pass, so no delegate runs while the poll
 * arrays are in use. Nothing here is locked: attach, detach and run a loop on its own thread.
 */
#include "platform/accessory/StreamEventLoop.h"

#include <poll.h>

#include <algorithm>

ScheduledStream::~ScheduledStream() { removeFromCurrentThreadLoop(); }

void ScheduledStream::scheduleInCurrentThreadLoop() {
  // A stream already attached stays with its present loop.
  if (_loop) return;
  StreamEventLoop::current().attach(this);
}

void ScheduledStream::removeFromCurrentThreadLoop() {
  if (_loop) _loop->detach(this);
}

StreamEventLoop& StreamEventLoop::current() {
  thread_local StreamEventLoop loop;
  return loop;
}

// A thread that ends with streams still attached leaves them unscheduled.
StreamEventLoop::~StreamEventLoop() {
  // Clears the back pointers, so a stream that outlives the thread does not detach from a dead
  // loop.
  for (ScheduledStream* stream : _streams) stream->_loop = nullptr;
}

void StreamEventLoop::attach(ScheduledStream* stream) {
  stream->_loop = this;
  _streams.push_back(stream);
}

void StreamEventLoop::detach(ScheduledStream* stream) {
  stream->_loop = nullptr;
  _streams.erase(std::remove(_streams.begin(), _streams.end(), stream), _streams.end());
}

bool StreamEventLoop::isAttached(const ScheduledStream* stream) const {
  return std::find(_streams.begin(), _streams.end(), stream) != _streams.end();
}

void StreamEventLoop::runOnce(std::chrono::milliseconds timeout) {
  std::vector<pollfd> waits;
  std::vector<ScheduledStream*> waiting;
  bool eventsDue = false;
  for (ScheduledStream* stream : _streams) {
    eventsDue = eventsDue || !stream->_pendingEvents.empty();
    int fd = stream->pollDescriptor();
    short interest = stream->pollInterest();
    if (fd < 0 || interest == 0) continue;
    waits.push_back(pollfd{fd, interest, 0});
    waiting.push_back(stream);
  }
  // Events already queued, such as open-completed, must not wait for a descriptor; poll then only
  // looks.
  int wait = eventsDue ? 0 : static_cast<int>(timeout.count());
  if (::poll(waits.data(), waits.size(), wait) > 0) {
    for (std::size_t i = 0; i < waits.size(); ++i) {
      if (waits[i].revents != 0) waiting[i]->descriptorIsReady(waits[i].revents);
    }
  }
  // A delegate may detach or close streams while it handles an event: look each
  // stream up again before delivering to it.
  std::vector<ScheduledStream*> snapshot = _streams;
  for (ScheduledStream* stream : snapshot) {
    // isAttached compares pointers, so a stream destroyed by a delegate is skipped without being
    // touched. Events queued during delivery go out in this pass too.
    while (isAttached(stream) && !stream->_pendingEvents.empty()) {
      int event = stream->_pendingEvents.front();
      stream->_pendingEvents.pop_front();
      // With no delegate set the event is dropped, not kept.
      if (StreamDelegate* delegate = stream->_delegate) delegate->streamHandleEvent(&stream->stream(), event);
    }
  }
}
