// The canvas every screen lays out on: 320×480 points with a 44-point navigation bar
// and no status bar. A point is one device-independent pixel; the window's scale
// (QT_SCALE_FACTOR) turns it into device pixels, so screens never think in pixels.
#pragma once

class QWidget;

inline constexpr int kCanvasWidth = 320;
inline constexpr int kCanvasHeight = 480;
inline constexpr int kNavigationBarHeight = 44;

// A window wider than tall is the "wide" (landscape) orientation.
bool isWideOrientation(const QWidget* widget);
