/*
 * Records received commands as one line of printable text each. The constructor opens the trace
 * file if one is named, command writes to stderr and the trace independently of each other, and
 * the destructor closes the file.
 */
#include "tools/elm327-sim/CommandLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace elmsim {

// The backslash is escaped too, as \x5C, so a literal "\x0D" in the input cannot be mistaken for
// an escaped byte.
std::string printable(const std::string& raw) {
  std::string text;
  for (char c : raw) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= ' ' && byte < 0x7F && c != '\\') {
      text.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

CommandLog::CommandLog(bool verbose, const std::string& traceFile) : _verbose(verbose) {
  if (traceFile.empty()) return;
  _traceFd = ::open(traceFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (_traceFd < 0) throw std::runtime_error("cannot write the trace file " + traceFile + ": " + std::strerror(errno));
}

CommandLog::~CommandLog() {
  if (_traceFd >= 0) ::close(_traceFd);
}

void CommandLog::command(const std::string& raw) {
  std::string line = printable(raw);
  if (_verbose) std::fprintf(stderr, "elm327-sim: <- %s\n", line.c_str());
  if (_traceFd < 0) return;
  line.push_back('\n');
  std::size_t written = 0;
  while (written < line.size()) {
    // write may take part of the line, so the loop goes on from the first unwritten byte.
    ssize_t n = ::write(_traceFd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk must not stop the adapter
    written += static_cast<std::size_t>(n);
  }
}

void CommandLog::note(const std::string& text) {
  if (_verbose) std::fprintf(stderr, "elm327-sim: %s\n", text.c_str());
}

}  // namespace elmsim
