// The private X server's screen of the touch mode tests (pixels at scale 1).
#pragma once

inline constexpr int kTouchScreenWidth = 800;
inline constexpr int kTouchScreenHeight = 600;
