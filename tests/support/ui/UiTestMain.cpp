// main() of every ui test: the Qt application on the offscreen platform at scale 2
// (unless the environment chooses), the Qt main run loop, no animations.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/qt/QtRunLoop.h"
#include "screens/kit/Animation.h"
#include "screens/kit/Drawing.h"

// Qt keeps the gesture recogniser QScroller registers for the whole process; the
// leak checker of the sanitizer build is told so (no effect elsewhere).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:QScroller::grabGesture\n"; }

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
  QApplication application(argc, argv);
  QApplication::setFont(systemFont(14));
  installQtMainRunLoop();
  setAnimationsEnabled(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
