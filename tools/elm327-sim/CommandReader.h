// Splits the client's bytes into commands at each carriage return, as the adapter does:
// linefeeds and NUL bytes are ignored, a line has a bounded length, the backlog too.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace elmsim {

struct ReceivedCommand {
  std::string text;       // as received, without the carriage return
  bool overflow = false;  // longer than kMaxCommandLength: the adapter answers "?"
};

class CommandReader {
 public:
  static constexpr std::size_t kMaxCommandLength = 128;
  static constexpr std::size_t kMaxQueuedCommands = 64;

  void feed(const char* bytes, std::size_t count);
  bool hasCommand() const { return !_ready.empty(); }
  // Anything received and not yet answered, even half a command.
  bool hasInput() const { return !_ready.empty() || !_partial.text.empty() || _partial.overflow; }
  ReceivedCommand next();

 private:
  ReceivedCommand _partial;
  std::deque<ReceivedCommand> _ready;
};

}  // namespace elmsim
