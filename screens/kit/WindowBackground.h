// The window's background at any size: the look of "AppBackground.png" (a grey-blue
// gradient, a glow at the top, faint diagonal lines), drawn for the size rather than
// stretched, so that the lines keep their angle and stay sharp on a wide window.
#pragma once

class QPainter;
class QRectF;

// Paints the background of a window of `area` points; the painter's clip limits the work.
void paintWindowBackground(QPainter& painter, const QRectF& area, double ratio);
