// main() of the touch mode tests: the screens in a private X server with Qt Virtual
// Keyboard as the input method, as `--touch` starts the window. The offscreen platform
// cannot host it: it activates the keyboard's own window, and the field loses its focus.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/qt/QtRunLoop.h"
#include "screens/app/TouchKeyboard.h"
#include "screens/kit/Animation.h"
#include "screens/kit/Drawing.h"
#include "tests/e2e/X11Session.h"
#include "tests/formscreens/TouchModeScreen.h"

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:QScroller::grabGesture\n"; }
// Under AddressSanitizer no leak check for this program alone: Qt Virtual Keyboard's input
// context and the D-Bus connection it opens leave a few allocations at exit from plugins
// already unloaded, so no suppression can name them. The same screens run leak-checked in
// the other ui tests, without the on-screen keyboard.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // test discovery needs no display
  PrivateXServer display(std::filesystem::temp_directory_path(), kTouchScreenWidth, kTouchScreenHeight);
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("QT_SCALE_FACTOR", "1");
  chooseTouchKeyboard(true);
  QApplication application(argc, argv);
  QApplication::setFont(systemFont(14));
  installQtMainRunLoop();
  setAnimationsEnabled(false);
  const int status = RUN_ALL_TESTS();
  releaseTouchKeyboard();
  return status;
}
