#include "screens/app/TouchKeyboard.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QWindow>

void chooseTouchKeyboard(bool touch) {
  // Without touch mode the desktop's own input method (if any) stays.
  if (touch) qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
}

void releaseTouchKeyboard() {
  QList<QWindow*> ours;
  for (QWidget* widget : QApplication::topLevelWidgets()) ours << widget->windowHandle();
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!ours.contains(window)) window->destroy();
  }
}
