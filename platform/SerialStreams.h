// Byte streams over a serial line (a USB cable's /dev/ttyUSB0, a Bluetooth adapter bound
// to /dev/rfcomm0): the same stream pair as the TCP one, so a driver cannot tell them apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Streams.h"

// The usual ELM327 rate, and the value that asks for the rate to be found by probing.
inline constexpr int kDefaultSerialBaudRate = 38400;
inline constexpr int kSerialBaudRateAuto = 0;

// The rates a line may be set to, in the order automatic detection tries them.
const std::vector<int>& serialBaudRates();
// "38400", "auto" ... as a rate (kSerialBaudRateAuto for "auto"); none for anything else.
std::optional<int> parseSerialBaudRate(const std::string& text);
std::string serialBaudRateText(int baudRate);

// The line at devicePath as a stream pair. Opening it (input or output, once for both)
// opens the device without blocking and exclusively, sets raw 8N1 without flow control
// at the rate, or finds the rate the adapter answers at. Opening is done when open()
// returns: status() is then open, or error with a message meant for the user (no such
// device, permission denied, busy, no rate answered).
StreamPair makeSerialStreamPair(const std::string& devicePath, int baudRate);
