// The serial devices of this machine that may hold an OBD adapter: USB cables (ttyUSB,
// ttyACM), Bluetooth lines (rfcomm) and on-board ports with a UART behind them, from libudev.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct SerialDevice {
  std::string path;                    // /dev/ttyUSB0
  std::vector<std::string> byIdNames;  // /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5…-if00-port0
  std::string vendorId, productId;     // USB identifiers in hex ("0403", "6001"); empty off USB
  std::string vendor, product;         // as the USB device names itself
  std::string driver;                  // ftdi_sio, ch341, cp210x, pl2303, cdc_acm …
};

inline const std::filesystem::path kSerialByIdFolder = "/dev/serial/by-id";

// Sorted by path; empty when there are none (or udev cannot be read).
std::vector<SerialDevice> listSerialDevices();

// The links in folder that point at devicePath, sorted.
std::vector<std::string> serialByIdNames(const std::filesystem::path& folder, const std::string& devicePath);

// True when both paths name one device (a by-id link and its ttyUSB0, say).
bool sameSerialDevice(const std::string& a, const std::string& b);
