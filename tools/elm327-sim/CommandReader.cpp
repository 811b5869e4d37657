/*
 * Collects bytes across feed calls into a partial command and queues it at each carriage return.
 */
#include "tools/elm327-sim/CommandReader.h"

namespace elmsim {

void CommandReader::feed(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == '\n' || c == '\0') continue;
    if (c == '\r') {
      if (_ready.size() < kMaxQueuedCommands) _ready.push_back(std::move(_partial));  // else lost, as in a full buffer
      // Also clears the overflow flag, which moving leaves set.
      _partial = {};
    } else if (_partial.text.size() < kMaxCommandLength) {
      _partial.text.push_back(c);
    } else {
      _partial.overflow = true;
    }
  }
}

// Call only when hasCommand() is true; front() needs a non-empty queue.
ReceivedCommand CommandReader::next() {
  ReceivedCommand command = std::move(_ready.front());
  _ready.pop_front();
  return command;
}

}  // namespace elmsim
