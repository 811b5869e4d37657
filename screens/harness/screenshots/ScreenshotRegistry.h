// Screens in named states for the screenshot harness (drivanta-screenshots) and
// tests. Each screen folder's states are a file of their own beside this one
// (<Folder>Screenshots.cpp), listed in this folder's CMakeLists.txt:
//
//   #include "screens/harness/screenshots/ScreenshotRegistry.h"
//   DRIVANTA_SCREENSHOT("carlist-empty", [] { return makeWindowShowingTheList(); });
//
// A state is a function that builds a top-level widget (usually an AppWindow with
// screens pushed, alerts shown); the harness sizes it to 320×480 points unless it
// already has another size, lets it settle, and grabs it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

using ScreenshotState = std::function<std::unique_ptr<QWidget>()>;

class ScreenshotRegistry {
 public:
  static std::map<QString, ScreenshotState>& states();
  static bool add(const QString& name, ScreenshotState state);
};

#define DRIVANTA_SCREENSHOT_CAT2(a, b) a##b
#define DRIVANTA_SCREENSHOT_CAT(a, b) DRIVANTA_SCREENSHOT_CAT2(a, b)
#define DRIVANTA_SCREENSHOT(name, ...) \
  static const bool DRIVANTA_SCREENSHOT_CAT(g_screenshotState, __COUNTER__) = ScreenshotRegistry::add(name, __VA_ARGS__)

// Shows `widget`, lets layouts, timers of 0 ms and slides settle, and grabs it at
// the display's pixel ratio (640×960 for 320×480 points at QT_SCALE_FACTOR=2).
QImage renderForScreenshot(QWidget& widget);
