// Measurements the benchmarks share: what the process has spent and holds.
#pragma once

// User plus system CPU time of the whole process so far, in seconds.
double processCpuSeconds();
// The process's resident memory now (VmRSS), in KiB; 0 where it cannot be read.
long residentKiB();
