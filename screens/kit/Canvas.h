// The canvas every screen lays out on: at least 320×480 points, as large as the window,
// with a 44-point navigation bar and no status bar. A point is one device-independent
// pixel; the window's scale (the display's, QT_SCALE_FACTOR or --scale) turns it into
// device pixels, so screens never think in pixels. Screens lay out to their own width
// and height: the canvas sizes below are the smallest the window gets.
#pragma once

class QWidget;

inline constexpr int kCanvasWidth = 320;
inline constexpr int kCanvasHeight = 480;
inline constexpr int kNavigationBarHeight = 44;
// From this width on the window shows two panes: the root screen in a left pane of
// kSplitPrimaryWidth, the screens opened from it beside it.
inline constexpr int kSplitViewMinimumWidth = 640;
inline constexpr int kSplitPrimaryWidth = 320;
inline constexpr int kSplitDividerWidth = 1;

// A window wider than tall is the "wide" (landscape) orientation.
bool isWideOrientation(const QWidget* widget);
