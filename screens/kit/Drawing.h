// The 2-D drawing the screens describe, on QPainter, in canvas points.
#pragma once

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;
class QPixmap;

// "system font N" / "bold system font N": the application font at N points.
QFont systemFont(qreal points);
QFont boldSystemFont(qreal points);

// A colour from components between 0 and 1, as the screens give them.
QColor unitColor(qreal red, qreal green, qreal blue, qreal alpha = 1.0);

namespace drawing {

// Arc-to-point as the 2-D context has it: a line from the path's current point
// towards `corner`, then an arc of `radius` tangent to (current → corner) and
// (corner → towards), ending on the second tangent line.
void addArcToPoint(QPainterPath& path, QPointF corner, QPointF towards, qreal radius);

// The closed rounded rectangle the HUD draws: four arcs-to-point from (minX, midY).
QPainterPath roundedRectPath(const QRectF& rect, qreal radius);

// Gradients that also paint before their start and after their end (pad spread).
QLinearGradient linearGradient(QPointF start, QPointF end, const QGradientStops& stops);
// From the circle (startCentre, startRadius) to the circle (endCentre, endRadius).
QRadialGradient radialGradient(QPointF startCentre, qreal startRadius, QPointF endCentre, qreal endRadius,
                               const QGradientStops& stops);

// One line of text in a rectangle: truncated in the middle (or as `elide` says)
// when too long, aligned as asked.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
              Qt::TextElideMode elide = Qt::ElideMiddle);
// The same with a shadow drawn first at `shadowOffset`.
void drawTextWithShadow(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& colour, const QColor& shadow, QPointF shadowOffset,
                        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                        Qt::TextElideMode elide = Qt::ElideMiddle);

// An image by name ("Tick30x30.png") scaled into rect.
void drawImage(QPainter& painter, const QRectF& rect, const QString& imageName);
// A stretchable image: the left `leftCap` and right cap columns and the top
// `topCap` and bottom cap rows keep their size; the middle stretches. A cap of 0
// stretches that direction whole (as a stretchable image does).
void drawStretchableImage(QPainter& painter, const QRectF& rect, const QPixmap& image, int leftCap, int topCap);

}  // namespace drawing
