// Thread priority on a scale from 0 (lowest) to 1 (highest), 0.5 being normal.
#pragma once

// Lowers the calling thread's priority for values below 0.5 (raising it needs
// privileges a desktop program does not have, so higher values leave it alone).
void setCurrentThreadPriority(double priority);
