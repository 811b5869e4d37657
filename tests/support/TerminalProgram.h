// A program run in a pseudo-terminal, as a user's terminal runs it: standard input,
// output and error are the terminal, of a given size, with TERM=xterm.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TerminalSession {
  unsigned short columns = 80, lines = 24;
  std::string typed;  // what the user types (echoed by the terminal), sent at the start
  // Ctrl-C (SIGINT) after this long; without it the program runs to its end.
  std::optional<std::chrono::milliseconds> interruptAfter;
  // With interruptAfter: Ctrl-C as soon as this text has been written, if that is sooner
  // (waiting for the screen, not the clock, keeps a busy machine from catching it early).
  std::string interruptOnceShown;
  std::chrono::milliseconds afterShown{0};  // and then this much later (within interruptAfter)
};

struct TerminalRun {
  std::string output;  // everything written to the terminal
  int status = -1;     // the exit status (128 + signal when killed by one); -1 if it did not end within 60 s
};

TerminalRun runInTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const TerminalSession& session = {});
