// Where received commands are recorded: stderr with --verbose, a trace file with --trace
// (one command per line, flushed at once, so a test can read the order on the wire).
#pragma once

#include <string>

namespace elmsim {

class CommandLog {
 public:
  CommandLog(bool verbose, const std::string& traceFile);  // throws std::runtime_error
  ~CommandLog();
  CommandLog(const CommandLog&) = delete;
  CommandLog& operator=(const CommandLog&) = delete;

  void command(const std::string& raw);
  void note(const std::string& text);  // --verbose only

 private:
  bool _verbose;
  int _traceFd = -1;
};

// Printable text of raw bytes: other bytes as \xNN.
std::string printable(const std::string& raw);

}  // namespace elmsim
