#include "screens/kit/Canvas.h"

#include <QWidget>

bool isWideOrientation(const QWidget* widget) {
  const QWidget* window = widget ? widget->window() : nullptr;
  return window && window->width() > window->height();
}
