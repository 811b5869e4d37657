// The window's background at any size: the look of "AppBackground.png" (a grey-blue
// gradient, a glow at the top, faint diagonal lines), drawn for the size rather than
// stretched, so that the lines keep their angle and stay sharp on a wide window.
#pragma once

#include <QPixmap>
#include <QSize>

// Device pixels for `points` at `ratio`.
QPixmap renderWindowBackground(QSize points, qreal ratio);
