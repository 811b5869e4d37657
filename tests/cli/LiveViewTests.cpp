// drivanta-cli scan's live view, in a pseudo-terminal as a user's terminal would show it.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/TerminalProgram.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Runs drivanta-cli scan in a terminal of the given size and sends Ctrl-C after a while,
// or `afterShown` after it has shown `awaited`.
TerminalRun runInTerminal(const std::vector<std::string>& args, unsigned short columns, unsigned short lines,
                          std::chrono::milliseconds before, const std::string& awaited = {},
                          std::chrono::milliseconds afterShown = {}) {
  TerminalSession session;
  session.columns = columns;
  session.lines = lines;
  session.interruptAfter = before;
  session.interruptOnceShown = awaited;
  session.afterShown = afterShown;
  return runInTerminal(cli(), args, session);
}

// The text of the last frame drawn: after the last cursor-home, escape sequences removed.
std::vector<std::string> lastFrame(const std::string& output) {
  std::string tail = output.substr(output.rfind("\033[H") + 3);
  tail = tail.substr(0, tail.find("\033[?1049l"));
  tail = std::regex_replace(tail, std::regex("\033\\[[0-9;?]*[A-Za-z]|\r"), "");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= tail.size()) {
    std::size_t end = tail.find('\n', start);
    lines.push_back(tail.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(LiveView, RedrawsInPlaceAndFitsTheTerminal) {
  struct Case {
    unsigned short columns, lines;
    bool moreLine;
  };
  for (const Case c : {Case{80, 24, true}, Case{120, 40, false}}) {
    TemporaryHome home;
    Elm327Simulator simulator({"--error-on", "0D"});  // the adapter answers "?" for road speed
    std::string port = std::to_string(simulator.port());
    // Seconds of polling after the first values: every supported parameter has a row.
    auto run = runInTerminal({"scan", "--host", "127.0.0.1", "--port", port}, c.columns, c.lines, 30s, "Engine RPM", 4s);
    EXPECT_EQ(run.status, 130) << c.columns;  // ended by Ctrl-C
    EXPECT_EQ(run.output.find("\033[?1049h"), 0u) << "the alternate screen first";
    EXPECT_NE(run.output.rfind("\033[?1049l"), std::string::npos) << "and the normal screen back at the end";
    EXPECT_EQ(run.output.find("\033[2J"), std::string::npos) << "never a full clear";
    auto frame = lastFrame(run.output);
    ASSERT_GE(frame.size(), 3u);
    EXPECT_LE(frame.size(), c.lines);
    EXPECT_EQ(frame[0].rfind("127.0.0.1:" + port + "  CAN 11-Bit 500Kb", 0), 0u) << frame[0];  // may be cut with "…"
    EXPECT_NE(frame[0].find("replies/s"), std::string::npos) << frame[0];
    EXPECT_NE(frame[0].find("Ctrl-C to stop"), std::string::npos) << frame[0];
    for (const auto& line : frame) EXPECT_LE(displayWidth(line), c.columns) << line;
    bool more = std::regex_match(frame.back(), std::regex("\\+[0-9]+ more"));
    EXPECT_EQ(more, c.moreLine) << frame.back();
    EXPECT_TRUE(std::any_of(frame.begin(), frame.end(), [](const std::string& line) {
      return std::regex_search(line, std::regex("^0C  Engine RPM +[0-9]+ RPM"));
    }));
    EXPECT_TRUE(std::any_of(frame.begin(), frame.end(), [](const std::string& line) {
      return std::regex_search(line, std::regex("^0D  Vehicle Speed +error"));
    }));
  }
}

TEST(LiveView, ShowsInitialisationUntilTheFirstValues) {
  TemporaryHome home;
  Elm327Simulator simulator({"--search-ms", "20000"});
  auto run = runInTerminal({"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port())}, 80, 24, 15s,
                           "protocol search");
  auto frame = lastFrame(run.output);
  ASSERT_GE(frame.size(), 2u);
  EXPECT_NE(frame[0].find("(initialising)"), std::string::npos) << frame[0];
  EXPECT_NE(frame[1].find("protocol search"), std::string::npos) << frame[1];
}

// Values are never cut, at any width: the names give way, and a value wider than its
// row gets a line of its own.
TEST(LiveView, ValuesAreNeverCut) {
  struct Case {
    unsigned short columns, lines;
  };
  for (const Case c : {Case{120, 40}, Case{40, 60}, Case{20, 90}}) {
    SCOPED_TRACE(c.columns);
    TemporaryHome home;
    Elm327Simulator simulator;
    auto run = runInTerminal({"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port())}, c.columns,
                             c.lines, 30s, "Engine R", 4s);
    auto frame = lastFrame(run.output);
    for (const auto& line : frame) EXPECT_LE(displayWidth(line), c.columns) << line;
    auto shows = [&](const std::string& pattern) {
      return std::any_of(frame.begin(), frame.end(),
                         [&](const std::string& line) { return std::regex_search(line, std::regex(pattern)); });
    };
    EXPECT_TRUE(shows("(^13  Oxygen Sensors.* |^    )O2S11, O2S12 *$")) << run.output;
    EXPECT_TRUE(shows("(^1C  .* |^    )EOBD *$"));
    EXPECT_TRUE(shows("(^0C  Engine R.* |^    )[0-9]+ RPM *$"));
    if (c.columns == 120) {
      EXPECT_TRUE(shows("^1C  OBD standards to which this vehicle conforms +EOBD"));
    }
  }
}

// The alternate screen is wiped when it is left: why a scan failed is written after it.
TEST(LiveView, AFailedScanSaysWhyOnTheNormalScreen) {
  TemporaryHome home;
  Elm327Simulator simulator({"--no-car"});
  auto run = runInTerminal({"scan", "--host", "127.0.0.1", "--port", std::to_string(simulator.port())}, 80, 24, 40s);
  EXPECT_EQ(run.status, 1);
  auto normalScreen = run.output.rfind("\033[?1049l");
  ASSERT_NE(normalScreen, std::string::npos);
  auto reason = run.output.find("drivanta-cli: no car answered (UNABLE TO CONNECT): is the ignition on?");
  ASSERT_NE(reason, std::string::npos) << run.output.substr(normalScreen);
  EXPECT_GT(reason, normalScreen);
}
