// The drivanta program from outside: options, a missing display, and the signals
// that end it through the shutdown sequence.
#include <csignal>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {
const std::filesystem::path kProgram = DRIVANTA_PROGRAM;

// The width and height in a PNG's header.
std::pair<int, int> pngSize(const std::filesystem::path& file) {
  unsigned char header[24] = {};
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  auto number = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {number(16), number(20)};
}

std::string linesWith(const std::string& text, const std::string& fragment) {
  std::istringstream lines(text);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(fragment) != std::string::npos) found += line + "\n";
  }
  return found;
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Runs the program with the display variables set as given (empty: unset).
ProgramResult runWithDisplay(const TemporaryHome& home, const std::string& display, std::vector<std::string> args = {}) {
  std::vector<std::string> command = {"-u", "QT_QPA_PLATFORM", "-u", "WAYLAND_DISPLAY", "-u", "DISPLAY"};
  if (!display.empty()) command.push_back("DISPLAY=" + display);
  command.push_back(kProgram.string());
  command.insert(command.end(), args.begin(), args.end());
  return runProgram("/usr/bin/env", command, home.root());
}
}  // namespace

TEST(DrivantaProgram, VersionAndHelp) {
  TemporaryHome home;
  ProgramResult version = runProgram(kProgram, {"--version"}, home.root());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("drivanta ", 0), 0u) << version.out;
  ProgramResult help = runProgram(kProgram, {"--help"}, home.root());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--scale"), std::string::npos);
  EXPECT_NE(help.out.find("--fullscreen"), std::string::npos);
  EXPECT_NE(help.out.find("--touch"), std::string::npos);
  EXPECT_NE(help.out.find("--server"), std::string::npos);
  ProgramResult bad = runProgram(kProgram, {"--scale", "lots"}, home.root());
  EXPECT_EQ(bad.status, 2);
  // A one-run server must be https; nothing starts without one.
  for (std::vector<std::string> server : {std::vector<std::string>{"--server", "http://127.0.0.1:1/api"}, {"--server"}}) {
    ProgramResult refused = runProgram(kProgram, server, home.root());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("--server"), std::string::npos) << refused.err;
  }
}

TEST(DrivantaProgram, WithoutADisplayOneClearLineAndStatusOne) {
  TemporaryHome home;
  ProgramResult none = runWithDisplay(home, "");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(lineCount(none.err), 1) << none.err;
  EXPECT_NE(none.err.find("no display"), std::string::npos) << none.err;

  // A display that names no server: still one line, not Qt's abort.
  ProgramResult unreachable = runWithDisplay(home, ":4711");
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_EQ(lineCount(unreachable.err), 1) << unreachable.err;
  EXPECT_NE(unreachable.err.find(":4711"), std::string::npos) << unreachable.err;
}

TEST(DrivantaProgram, TermAndInterruptEndThroughTheShutdownSequence) {
  for (int signal : {SIGTERM, SIGINT}) {
    TemporaryHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("DRIVANTA_REPORT_FIRST_FRAME", "1", 1);
    ChildProcess program(kProgram, {"--verbose"}, home.root());
    ::unsetenv("DRIVANTA_REPORT_FIRST_FRAME");
    for (int i = 0; i < 200 && program.standardOutput().find("first frame") == std::string::npos; ++i) {
      std::this_thread::sleep_for(25ms);
    }
    ASSERT_NE(program.standardOutput().find("first frame"), std::string::npos) << program.standardError();
    program.signal(signal);
    auto status = program.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << "signal " << signal;
    EXPECT_NE(program.standardError().find("persisting the cars and replies"), std::string::npos);
  }
}

TEST(DrivantaProgram, OpensItsWindowAtAGivenScaleAndFullScreen) {
  for (std::vector<std::string> options : {std::vector<std::string>{"--scale", "2"}, {"--scale=1.5"}, {"--fullscreen"}, {"--touch"}}) {
    TemporaryHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("DRIVANTA_REPORT_FIRST_FRAME", "quit", 1);
    ProgramResult result = runProgram(kProgram, options, home.root());
    ::unsetenv("DRIVANTA_REPORT_FIRST_FRAME");
    EXPECT_EQ(result.status, 0) << options[0] << ": " << result.err;
    EXPECT_NE(result.out.find("first frame"), std::string::npos) << options[0];
    EXPECT_EQ(result.err.find("[ERROR]"), std::string::npos) << options[0] << ": " << result.err;
  }
}

// Without the log file a terminal gets warnings and errors only; --verbose gives it all.
TEST(DrivantaProgram, StandardErrorHoldsWarningsAndErrorsUnlessVerbose) {
  for (bool verbose : {false, true}) {
    TemporaryHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("DRIVANTA_REPORT_FIRST_FRAME", "quit", 1);
    ProgramResult result = runProgram(kProgram, verbose ? std::vector<std::string>{"--verbose"} : std::vector<std::string>{},
                                      home.root());
    ::unsetenv("DRIVANTA_REPORT_FIRST_FRAME");
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* level : {"[INFO]", "[DEBUG]", "[ENTRY]"}) {
      const bool shown = result.err.find(level) != std::string::npos;
      if (verbose && std::string(level) == "[INFO]") {
        EXPECT_TRUE(shown) << result.err;
      } else if (!verbose) {
        EXPECT_FALSE(shown) << level << " in: " << result.err;
      }
    }
  }
}

// The screenshot harness runs its states in one process: a state that changes the settings
// (the serial adapter) must not reach the next one, which shows the car's codes.
TEST(ScreenshotHarness, EveryStateStartsFromItsOwnSettings) {
  TemporaryHome home;
  const std::filesystem::path folder = home.root() / "shots";
  ProgramResult result = runProgram(DRIVANTA_SCREENSHOTS_PROGRAM, {folder.string(), "settings-serial", "troublecodes"},
                                    home.root());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "settings-serial.png"));
  EXPECT_TRUE(std::filesystem::exists(folder / "troublecodes.png"));
}

// The main screens at the panel and laptop sizes, at scales 1, 1.5 and 2 (one harness each,
// side by side): the layout check passes on every one, and each picture has the pixels
// of its size at its scale.
TEST(ScreenshotHarness, PanelSizesLayOutCleanlyAtEveryScale) {
  TemporaryHome home;
  const std::vector<std::string> scales = {"1", "1.5", "2"};
  std::vector<ProgramResult> results(scales.size());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < scales.size(); ++i) {
    runs.emplace_back([&, i] {
      results[i] = runProgram("/usr/bin/env", {"QT_SCALE_FACTOR=" + scales[i], DRIVANTA_SCREENSHOTS_PROGRAM,
                                               "--check-layout", (home.root() / scales[i]).string(), "panel-"},
                              home.root());
    });
  }
  for (auto& run : runs) run.join();
  for (std::size_t i = 0; i < scales.size(); ++i) {
    const double scale = std::stod(scales[i]);
    EXPECT_EQ(results[i].status, 0) << "scale " << scales[i] << ":\n" << linesWith(results[i].err, "panel-");
    for (const auto& [width, height] : {std::pair{320, 480}, {800, 480}, {1024, 600}, {1280, 800}, {1920, 1080}}) {
      for (const char* screen : {"carlist", "dashboard", "settings", "about", "account"}) {
        const auto file = home.root() / scales[i] / ("panel-" + std::to_string(width) + "x" + std::to_string(height) + "-" + screen + ".png");
        EXPECT_EQ(pngSize(file), std::pair(static_cast<int>(width * scale), static_cast<int>(height * scale))) << file;
      }
    }
  }
}
