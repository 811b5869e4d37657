// The network activity indicator, as the server layer drives it: counted, so that
// overlapping requests keep it on until the last one ends. Safe from any thread.
#pragma once

void networkActivityBegan();
void networkActivityEnded();
// Requests running now (what the indicator shows), for tests and tools.
int networkActivityCount();
