// The termios side of a serial line: opening a device for this program only, raw 8N1
// without flow control at a rate, and finding the rate an ELM327 adapter answers at.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/PlatformError.h"

namespace serialport {

struct OpenedPort {
  int fd = -1;  // non-blocking; -1 when opening failed
  std::optional<PlatformError> error;
};

// Opens and locks the device and sets the line up at baudRate; kSerialBaudRateAuto tries
// the usual rates with a harmless probe and keeps the first that the adapter answers.
// Failures carry a message meant for the user.
OpenedPort openSerialPort(const std::string& path, int baudRate);

// Lets other programs open the device again, then closes it.
void closeSerialPort(int fd);

// The termios speed of a rate of serialBaudRates(), and back (0 for another speed).
std::optional<speed_t> termiosSpeed(int rate);
int rateOfTermiosSpeed(speed_t speed);

// A probe's answer from an adapter at the right rate: readable text ending in the prompt.
bool isPromptedReply(std::string_view reply);

}  // namespace serialport
