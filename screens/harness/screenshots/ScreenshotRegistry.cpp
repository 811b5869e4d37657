#include "screens/harness/screenshots/ScreenshotRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

std::map<QString, ScreenshotState>& ScreenshotRegistry::states() {
  static std::map<QString, ScreenshotState> states;
  return states;
}

bool ScreenshotRegistry::add(const QString& name, ScreenshotState state) {
  states()[name] = std::move(state);
  return true;
}

QImage renderForScreenshot(QWidget& widget) {
  if (!widget.testAttribute(Qt::WA_Resized)) widget.resize(320, 480);
  widget.show();
  // Layouts, zero-length timers and (when on) slides settle within a short while.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 400) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return widget.grab().toImage();
}
