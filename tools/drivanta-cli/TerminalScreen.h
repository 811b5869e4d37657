// The terminal as drivanta-cli scan's live view uses it: the alternate screen while
// it runs (restored on exit, Ctrl-C and errors), redrawn in place line by line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

// Standard output's terminal's columns now; 80 when it does not say (or is no terminal).
std::size_t terminalWidth();

class TerminalScreen {
 public:
  // Takes over standard output when wanted and it is a terminal; otherwise does nothing.
  explicit TerminalScreen(bool wanted);
  ~TerminalScreen();  // restores the normal screen and the cursor
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  bool active() const { return _active; }
  // Columns and lines now (following SIGWINCH); 80x24 when the terminal does not say.
  std::size_t width() const;
  std::size_t height() const;
  // Overwrites the screen from the top, erasing each line's rest and everything below.
  void draw(const std::vector<std::string>& lines);

 private:
  bool _active = false;
};

}  // namespace cli
