// The scan tool as the settings describe it: the adapter's address, or its serial line.
#pragma once

#include <memory>

#include "scantool/ScanToolConnection.h"

// The connection the settings store describes (Wi-Fi unless it says "serial").
ScanToolConnection scanToolConnectionFromSettings();

// The dashboard's tool: an ELM327 (device type 1) connected as the settings say.
std::shared_ptr<ScanTool> elm327ScanToolFromSettings();
