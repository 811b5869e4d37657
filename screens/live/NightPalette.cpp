#include "screens/live/NightPalette.h"

#include "screens/kit/Drawing.h"

const LivePalette& livePalette(bool night) {
  static const LivePalette day{
      Qt::transparent,
      Qt::white,
      QColor(224, 224, 224),
      Qt::black,
      Qt::gray,
      unitColor(0.2, 0.2, 0.2),
      QColor::fromRgbF(0.113725f, 0.203922f, 0.372549f),
      QColor::fromRgbF(0.7f, 0.7f, 0.7f),
      QColor::fromRgbF(0.38039f, 0.45098f, 0.63922f),
      unitColor(1, 1, 1, 0.92),
      unitColor(0.92, 0.93, 0.95),
      unitColor(0.3, 0.3, 0.3, 0.35),
      unitColor(1, 1, 1, 0.6),
      QStringLiteral("gaugeNeedle10x25.png"),
      QStringLiteral("EngineStylized-OFF.png"),
  };
  static const LivePalette dark{
      QColor(14, 16, 20),
      QColor(28, 31, 37),
      QColor(52, 56, 64),
      QColor(236, 238, 242),
      QColor(150, 156, 166),
      QColor(200, 204, 212),
      QColor(226, 232, 246),
      QColor(84, 90, 102),
      QColor(128, 150, 206),
      QColor(20, 22, 27),
      QColor(36, 40, 48),
      QColor(80, 86, 98),
      Qt::transparent,
      QStringLiteral("gaugeNeedleNight10x25.png"),
      QStringLiteral("EngineStylizedNight-OFF.png"),
  };
  return night ? dark : day;
}
