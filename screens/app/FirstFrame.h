// For the start-up benchmark: with DRIVANTA_REPORT_FIRST_FRAME set, the program
// writes "first frame" on standard output once the window has painted, and with
// the value "quit" then ends.
#pragma once

class QWidget;

void reportFirstFrame(QWidget* window);
