// Touch mode (a setting, or --touch for one run): Qt Virtual Keyboard is the input
// method, so an on-screen keyboard comes up for text fields on a panel without a
// keyboard. Qt reads the input method when the application starts: this runs before
// the QApplication is made.
#pragma once

void chooseTouchKeyboard(bool touch);

// Qt Virtual Keyboard (6.4) frees its panel's window after the display connection is
// gone, which crashes the program at its very end: its windows go first, while the
// application still runs. No effect without touch mode.
void releaseTouchKeyboard();
