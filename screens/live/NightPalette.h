// The live screens' colours and images by day (the look they always had) and by night: dark
// panels and rows, light type, the same accents.
#pragma once

#include <QColor>
#include <QString>

struct LivePalette {
  QColor screenBackground;  // behind the rows; by day none: the window's background shows
  QColor rowBackground;
  QColor separator;         // between rows
  QColor text;              // values, a code's summary
  QColor secondaryText;     // units, status words, scale labels
  QColor captionText;       // titles and captions in dark grey by day
  QColor rowTitleText;      // a dashboard row's name on its band
  QColor tick;
  QColor chart;             // a dashboard row's chart line
  QColor panel;             // the gauge screen's panel
  QColor tile;              // the gauge screen's status tiles
  QColor tileOutline;
  QColor labelShadow;       // the light shadow under dark-grey titles by day
  QString needleImage;
  QString lampOffImage;
};

const LivePalette& livePalette(bool night);
