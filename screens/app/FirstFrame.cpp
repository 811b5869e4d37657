#include "screens/app/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
class FirstPaintWatcher : public QObject {
 public:
  FirstPaintWatcher(QWidget* window, bool quit) : QObject(window), _quit(quit) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // The frame is on screen once this paint has been flushed.
      QTimer::singleShot(0, [quit = _quit] {
        std::fputs("first frame\n", stdout);
        std::fflush(stdout);
        if (quit) QCoreApplication::quit();
      });
      deleteLater();
    }
    return false;
  }

 private:
  bool _quit;
};
}  // namespace

void reportFirstFrame(QWidget* window) {
  const QByteArray mode = qgetenv("DRIVANTA_REPORT_FIRST_FRAME");
  if (mode.isEmpty()) return;
  new FirstPaintWatcher(window, mode == "quit");
}
