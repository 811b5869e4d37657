/*
 * Lists serial devices by walking udev's "tty" subsystem: mayHoldAdapter() drops nodes with no
 * adapter behind them, and describe() fills in the rest from their parents in the device tree.
 * Handles created here sit in unique_ptrs, while parents and list entries are borrowed from the
 * object they came from and must not be released or outlive it. When udev gives no by-id names,
 * they come from resolving the links in the folder.
 */
#include "platform/SerialDevices.h"

#include <libudev.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

template <typename T, T* (*Unref)(T*)>
struct Releaser {
  void operator()(T* object) const { Unref(object); }
};
using Udev = std::unique_ptr<udev, Releaser<udev, udev_unref>>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, Releaser<udev_enumerate, udev_enumerate_unref>>;
using UdevDevice = std::unique_ptr<udev_device, Releaser<udev_device, udev_device_unref>>;

// libudev gives null for an absent attribute, and a std::string must not be built from null.
std::string text(const char* value) { return value ? value : ""; }

bool startsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// Virtual terminals, pseudo-terminals and the console have no device behind them; legacy
// on-board ports report UART type 0 when nothing answers there.
bool mayHoldAdapter(udev_device* device, const std::string& name) {
  // These pass by name alone, so an rfcomm line without a parent is kept.
  if (startsWith(name, "ttyUSB") || startsWith(name, "ttyACM") || startsWith(name, "rfcomm")) return true;
  if (udev_device_get_parent(device) == nullptr) return false;
  const char* uartType = udev_device_get_sysattr_value(device, "type");
  // A port without the attribute passes too: type "4" or none is kept, "0" is dropped.
  return uartType == nullptr || std::string(uartType) != "0";
}

// The driver of the nearest parent that has one: the USB serial chip's or the UART's
// (passing over the serial core's own "port" and "ctrl" layers).
std::string driverOf(udev_device* device) {
  // Starts above the tty itself; parents whose drivers read "port", "ctrl", "serial8250" in turn
  // give "serial8250".
  for (udev_device* at = udev_device_get_parent(device); at != nullptr; at = udev_device_get_parent(at)) {
    const char* driver = udev_device_get_driver(at);
    if (driver && std::strcmp(driver, "port") != 0 && std::strcmp(driver, "ctrl") != 0) return driver;
  }
  return "";
}

SerialDevice describe(udev_device* device, const std::string& path) {
  SerialDevice found;
  found.path = path;
  found.driver = driverOf(device);
  // The identifiers sit on the USB device, not on its interfaces. Off USB there is no such parent
  // and the four fields stay empty.
  if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
    found.vendorId = text(udev_device_get_sysattr_value(usb, "idVendor"));
    found.productId = text(udev_device_get_sysattr_value(usb, "idProduct"));
    found.vendor = text(udev_device_get_sysattr_value(usb, "manufacturer"));
    found.product = text(udev_device_get_sysattr_value(usb, "product"));
  }
  // udev's own links when its database is there, else the folder it keeps them in.
  udev_list_entry* link = nullptr;
  udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(device)) {
    std::string name = text(udev_list_entry_get_name(link));
    if (startsWith(name, kSerialByIdFolder.c_str())) found.byIdNames.push_back(name);
  }
  if (found.byIdNames.empty()) found.byIdNames = serialByIdNames(kSerialByIdFolder, path);
  std::sort(found.byIdNames.begin(), found.byIdNames.end());
  return found;
}

}  // namespace

std::vector<SerialDevice> listSerialDevices() {
  std::vector<SerialDevice> devices;
  Udev context(udev_new());
  if (!context) return devices;
  UdevEnumerate enumerate(udev_enumerate_new(context.get()));
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    return devices;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UdevDevice device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    // The device may have gone since the scan.
    if (!device) continue;
    std::string path = text(udev_device_get_devnode(device.get()));
    if (path.empty() || !mayHoldAdapter(device.get(), text(udev_device_get_sysname(device.get())))) continue;
    devices.push_back(describe(device.get(), path));
  }
  // Order is by text: /dev/ttyUSB10 comes before /dev/ttyUSB2.
  std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
  return devices;
}

std::vector<std::string> serialByIdNames(const std::filesystem::path& folder, const std::string& devicePath) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing folder gives an empty walk instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_symlink(error) && sameSerialDevice(entry.path().string(), devicePath)) names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Follows links on both sides: a by-id link to ../../ttyUSB0 resolves to /dev/ttyUSB0 and so
// equals it. If resolving fails, the paths are compared as written.
bool sameSerialDevice(const std::string& a, const std::string& b) {
  std::error_code error;
  auto resolvedA = std::filesystem::weakly_canonical(a, error);
  if (error) return a == b;
  auto resolvedB = std::filesystem::weakly_canonical(b, error);
  if (error) return a == b;
  return resolvedA == resolvedB;
}
