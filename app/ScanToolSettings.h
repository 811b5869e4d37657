// The scan tool connection as the settings describe it: the adapter's address, or its serial
// line. A library of its own (drivanta_scantoolsettings), so that a screen that connects a
// tool needs the settings and the scan engine, not start-up.
#pragma once

#include "scantool/ScanToolConnection.h"

// The connection the settings store describes (Wi-Fi unless it says "serial").
ScanToolConnection scanToolConnectionFromSettings();
