#include "tests/e2e/X11Session.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/Files.h"

using namespace std::chrono_literals;

namespace {
std::string fileText(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string number(double value) { return std::to_string(static_cast<long>(value + 0.5)); }
}  // namespace

PrivateXServer::PrivateXServer(const std::filesystem::path& outputFolder, int width, int height) {
  if (const char* old = std::getenv("DISPLAY")) {
    _hadDisplay = true;
    _oldDisplay = old;
  }
  // -displayfd: the server takes a free display number and writes it to standard output.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  _server = std::make_unique<ChildProcess>("/usr/bin/Xvfb",
                                           std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen,
                                                                    "-nolisten", "tcp", "-noreset"},
                                           outputFolder);
  for (int i = 0; i < 200 && _display.empty(); ++i) {
    std::string out = _server->standardOutput();
    if (out.find('\n') != std::string::npos) _display = ":" + out.substr(0, out.find('\n'));
    else if (_server->wait(50ms)) break;
  }
  if (_display.empty()) throw std::runtime_error("Xvfb did not start: " + _server->standardError());
  ::setenv("DISPLAY", _display.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
  _server->signal(SIGTERM);
  _server->wait(5s);  // the ChildProcess kills it if it is still there
  if (_hadDisplay) ::setenv("DISPLAY", _oldDisplay.c_str(), 1);
  else ::unsetenv("DISPLAY");
}

bool OutsideHands::xdotool(const std::vector<std::string>& args, std::string* out) const {
  ProgramResult result = runProgram("/usr/bin/xdotool", args, _scratch);
  if (out) *out = result.out;
  return result.status == 0;
}

bool OutsideHands::findWindow(pid_t pid, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    std::string out;
    if (xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}, &out) && !out.empty()) {
      _window = out.substr(0, out.find('\n'));
      readGeometry();
      // Without a window manager nobody gives the window the keyboard: take it.
      xdotool({"windowfocus", "--sync", _window});
      return _geometry.width > 0;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

int OutsideHands::visibleWindows(pid_t pid) const {
  std::string out;
  xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}, &out);
  return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

void OutsideHands::readGeometry() {
  std::string out;
  xdotool({"getwindowgeometry", "--shell", _window}, &out);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const int value = std::atoi(line.c_str() + equals + 1);
    if (name == "X") _geometry.x = value;
    if (name == "Y") _geometry.y = value;
    if (name == "WIDTH") _geometry.width = value;
    if (name == "HEIGHT") _geometry.height = value;
  }
}

void OutsideHands::resizeTo(int widthPoints, int heightPoints) {
  xdotool({"windowsize", "--sync", _window, number(widthPoints * _scale), number(heightPoints * _scale)});
  readGeometry();
}

int OutsideHands::heightPoints() const { return static_cast<int>(_geometry.height / _scale); }

void OutsideHands::tap(double xPoints, double yPoints) {
  const std::string x = number(_geometry.x + xPoints * _scale);
  const std::string y = number(_geometry.y + yPoints * _scale);
  // No --sync: it waits for ever when the pointer is already there. A finger rests a
  // moment: press and release are apart, as a person's are.
  xdotool({"mousemove", x, y, "sleep", "0.05", "mousedown", "1", "sleep", "0.08", "mouseup", "1"});
}

void OutsideHands::drag(double fromX, double fromY, double toX, double toY) {
  auto at = [this](double x, double y) {
    return std::vector<std::string>{number(_geometry.x + x * _scale), number(_geometry.y + y * _scale)};
  };
  std::vector<std::string> moves = {"mousemove"};
  for (const auto& coordinate : at(fromX, fromY)) moves.push_back(coordinate);
  moves.insert(moves.end(), {"sleep", "0.05", "mousedown", "1"});
  constexpr int kSteps = 10;
  for (int step = 1; step <= kSteps; ++step) {
    moves.insert(moves.end(), {"sleep", "0.02", "mousemove"});
    for (const auto& coordinate : at(fromX + (toX - fromX) * step / kSteps, fromY + (toY - fromY) * step / kSteps))
      moves.push_back(coordinate);
  }
  moves.insert(moves.end(), {"sleep", "0.05", "mouseup", "1"});
  xdotool(moves);
}

void OutsideHands::type(const std::string& text) { xdotool({"type", "--delay", "30", text}); }

void OutsideHands::key(const std::string& name) { xdotool({"key", name}); }

bool OutsideHands::screenshot(const std::filesystem::path& file) const {
  ProgramResult result = runProgram("/usr/bin/import", {"-window", _window, "-define", "png:exclude-chunks=date,time",
                                                        "-strip", "png:" + file.string()},
                                    _scratch);
  return result.status == 0 && std::filesystem::exists(file);
}

std::string OutsideHands::pixels(const std::filesystem::path& shot, double x, double y, double w, double h) const {
  const std::string crop = number(w * _scale) + "x" + number(h * _scale) + "+" + number(x * _scale) + "+" +
                           number(y * _scale);
  const std::filesystem::path raw = _scratch / "crop.rgb";
  runProgram("/usr/bin/convert", {shot.string(), "-crop", crop, "+repage", "-depth", "8", "rgb:" + raw.string()},
             _scratch);
  std::string bytes = fileText(raw);
  std::filesystem::remove(raw);
  return bytes;
}

bool OutsideHands::waitUntilStill(const std::filesystem::path& file, std::chrono::milliseconds timeout) const {
  return waitUntilSame(file, timeout, [](const std::filesystem::path& shot) { return fileText(shot); });
}

bool OutsideHands::waitUntilBarStill(const std::filesystem::path& file, std::chrono::milliseconds timeout) const {
  return waitUntilSame(file, timeout, [this](const std::filesystem::path& shot) { return pixels(shot, 0, 0, 320, 44); });
}

bool OutsideHands::waitUntilSame(const std::filesystem::path& file, std::chrono::milliseconds timeout,
                                 const std::function<std::string(const std::filesystem::path&)>& part) const {
  auto until = std::chrono::steady_clock::now() + timeout;
  std::string last;
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(150ms);
    if (!screenshot(file)) continue;
    std::string now = part(file);
    if (!last.empty() && now == last) return true;
    last = std::move(now);
  }
  return false;
}
