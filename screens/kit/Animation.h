// One switch for the kit's animations (slides, glides, fades). Tests turn them off,
// and then every animated change takes effect at once.
#pragma once

bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

inline constexpr int kSlideDurationMs = 300;  // push, pop, modal, row slides
inline constexpr int kGlideDurationMs = 1000; // an image layer moving to its new place
