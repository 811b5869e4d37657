#include "screens/app/RootScreen.h"

#include "screens/carlist/RootViewController.h"

// The car list scrolls with QScroller, whose gesture recogniser Qt keeps for the whole
// process; the leak checker of the sanitizer build is told so (no effect elsewhere).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:QScroller::grabGesture\n"; }

Screen* makeRootScreen() { return new RootViewController; }
