// A private X server and the outside hands of the end-to-end test: find the program's
// window, tap at canvas points, type, press keys and take screenshots, all through
// xdotool and ImageMagick as a person at the screen would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

// Xvfb on a display number it picks itself; DISPLAY points at it while it lives.
class PrivateXServer {
 public:
  PrivateXServer(const std::filesystem::path& outputFolder, int width, int height);
  ~PrivateXServer();  // SIGTERM (so it removes its socket and lock), then SIGKILL
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& display() const { return _display; }

 private:
  std::unique_ptr<ChildProcess> _server;
  std::string _display;
  std::string _oldDisplay;
  bool _hadDisplay = false;
};

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// One top-level window of a process; points are the program's canvas points.
class OutsideHands {
 public:
  OutsideHands(const std::filesystem::path& scratch, double scale) : _scratch(scratch), _scale(scale) {}
  // Waits (bounded) until the process shows a window.
  bool findWindow(pid_t pid, std::chrono::milliseconds timeout);
  void resizeTo(int widthPoints, int heightPoints);
  // The process's windows on screen now (the on-screen keyboard has one of its own).
  int visibleWindows(pid_t pid) const;
  WindowGeometry geometry() const { return _geometry; }
  int heightPoints() const;

  void tap(double xPoints, double yPoints);
  // A press, a steady move and a release, as a mouse drag is.
  void drag(double fromX, double fromY, double toX, double toY);
  void type(const std::string& text);
  void key(const std::string& name);  // xdotool key names: Return, Escape

  // PNG of the window (no date chunks, so equal pixels give equal files).
  bool screenshot(const std::filesystem::path& file) const;
  // Raw RGB bytes of a rectangle of a screenshot, in points.
  std::string pixels(const std::filesystem::path& shot, double x, double y, double w, double h) const;
  // Takes screenshots until two in a row are equal (animations over) or the timeout passes.
  bool waitUntilStill(const std::filesystem::path& file, std::chrono::milliseconds timeout) const;
  // The same for the navigation bar only, for screens whose live values never rest.
  bool waitUntilBarStill(const std::filesystem::path& file, std::chrono::milliseconds timeout) const;

 private:
  bool waitUntilSame(const std::filesystem::path& file, std::chrono::milliseconds timeout,
                     const std::function<std::string(const std::filesystem::path&)>& part) const;
  bool xdotool(const std::vector<std::string>& args, std::string* out = nullptr) const;
  void readGeometry();

  std::filesystem::path _scratch;
  double _scale;
  std::string _window;
  WindowGeometry _geometry;
};
