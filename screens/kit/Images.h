// Images by the names the screens use ("Tick30x30.png", "AppBackground.png").
//
// Each image is an SVG source in resources/images named after it ("Tick30x30.svg"
// for "Tick30x30.png"), rendered at build time to "Tick30x30.png" and
// "Tick30x30@2x.png" for scales 1 and 2, and drawn through QtSvg at other scales, so
// it is sharp at any scale. Its size in points is the SVG's width and height. Adding
// an image is dropping its SVG into resources/images; there is no list to edit.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// A missing or unreadable image gives one ERROR line and a transparent placeholder:
// of `fallbackSize`, else of the size the name carries ("30x30"), else 1×1.
QPixmap imageNamed(const QString& name, QSize fallbackSize = {});
// The image's size in points (what imageNamed's pixmap covers).
QSizeF imageSizeInPoints(const QPixmap& image);
// Whether an image of that name exists (no ERROR line).
bool imageExists(const QString& name);
