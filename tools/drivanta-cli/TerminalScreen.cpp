#include "tools/drivanta-cli/TerminalScreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace cli {
namespace {

winsize terminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = 80;
    size.ws_row = 24;
  }
  return size;
}

// The alternate screen is on: restoring it at exit too, so that an error path that calls exit()
// still gives the terminal back, but only then; leaving it twice would put the cursor back over
// what was written after the first time.
bool g_alternateScreenOn = false;

void restoreTerminal() {
  if (!g_alternateScreenOn) return;
  g_alternateScreenOn = false;
  std::fputs("\033[?25h\033[?1049l", stdout);
  std::fflush(stdout);
}

}  // namespace

std::size_t terminalWidth() { return terminalSize().ws_col; }

TerminalScreen::TerminalScreen(bool wanted) {
  const char* term = std::getenv("TERM");
  _active = wanted && ::isatty(STDOUT_FILENO) && !(term && std::string(term) == "dumb");
  if (!_active) return;
  std::fputs("\033[?1049h\033[?25l", stdout);  // alternate screen, cursor hidden
  g_alternateScreenOn = true;
  std::fflush(stdout);
  static bool registered = false;
  if (!registered) registered = std::atexit(restoreTerminal) == 0;
}

TerminalScreen::~TerminalScreen() {
  if (_active) restoreTerminal();
}

// The size is asked on every frame, so a resized window (SIGWINCH) is followed at the next refresh.
std::size_t TerminalScreen::width() const { return terminalWidth(); }
std::size_t TerminalScreen::height() const { return terminalSize().ws_row; }

void TerminalScreen::draw(const std::vector<std::string>& lines) {
  std::string out = "\033[H";
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + "\033[K" + (i + 1 < lines.size() ? "\r\n" : "");
  out += "\033[J";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace cli
