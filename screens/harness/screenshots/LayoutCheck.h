// What a screenshot of a whole window must show at any size and scale: panes that tile
// the window (two of them from the split width on), bar items that neither overlap nor
// leave their bar, tables as wide as their screen with rows inside them, children of a
// screen inside it, and no black, unpainted area.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

// The faults found in `window` and its grab `shot`; empty when the layout is sound.
QStringList layoutFaults(QWidget& window, const QImage& shot);
// The pixel part alone, for pictures taken from outside: a black block where nothing was
// painted (a square of 16 points), or a black strip along the right or bottom edge.
QStringList blackAreaFaults(const QImage& shot, qreal scale);
