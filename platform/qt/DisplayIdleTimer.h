// The display's idle timer: while disabled, the desktop's screen saver is inhibited
// (org.freedesktop.ScreenSaver Inhibit/UnInhibit on the session bus), so the
// display neither dims nor locks. Released when enabled again and at exit. Where no
// such service answers: one DEBUG line, nothing else. Main thread only.
#pragma once

#include <QString>

class DisplayIdleTimer {
 public:
  static void setDisabled(bool disabled);
  static bool isDisabled();
  // The inhibit cookie the service gave (0 while none is held); for tests.
  static unsigned heldCookie();
  // Releases a held inhibit (the application calls it at shutdown).
  static void release();
};
