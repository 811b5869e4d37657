// How the ELM327 tool reaches its adapter: the Wi-Fi adapter's TCP server, or a serial
// line (a USB cable, a Bluetooth adapter bound to /dev/rfcomm0). Either way the driver
// gets the same pair of streams.
#pragma once

#include <memory>
#include <string>

#include "platform/SerialStreams.h"
#include "scantool/WifiScanTool.h"

struct ScanToolConnection {
  enum class Kind { Wifi, Serial };
  Kind kind = Kind::Wifi;
  std::string host;
  int port = 0;
  std::string serialDevice;
  int baudRate = kDefaultSerialBaudRate;  // or kSerialBaudRateAuto
};

// Points the tool at the connection; its streams are made at its next open.
void connectScanTool(WifiScanTool& tool, const ScanToolConnection& connection);
