// drivanta-cli adapters: the serial devices that may hold a USB or Bluetooth adapter,
// with the one the settings use marked.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/SettingsManager.h"
#include "platform/SerialDevices.h"
#include "platform/VisibleText.h"
#include "platform/SerialStreams.h"
#include "tools/drivanta-cli/CliSupport.h"

namespace {

std::string usbId(const SerialDevice& device) {
  return device.vendorId.empty() ? "" : device.vendorId + ":" + device.productId;
}

std::string nameOf(const SerialDevice& device) {
  if (device.vendor.empty() || device.product.empty()) return device.vendor + device.product;
  return device.vendor + " " + device.product;
}

void printJson(const std::vector<SerialDevice>& devices, const std::optional<std::string>& chosen, bool chosenListed) {
  SettingsManager& settings = SettingsManager::defaultManager();
  nlohmann::ordered_json list = nlohmann::json::array();
  for (const auto& device : devices) {
    list.push_back({{"path", device.path},
                    {"byId", device.byIdNames},
                    {"vendorId", device.vendorId},
                    {"productId", device.productId},
                    {"vendor", device.vendor},
                    {"product", device.product},
                    {"driver", device.driver},
                    {"selected", chosen && sameSerialDevice(device.path, *chosen)}});
  }
  nlohmann::ordered_json chosenJson = chosen ? nlohmann::ordered_json(*chosen) : nlohmann::ordered_json();
  nlohmann::ordered_json out = {{"devices", list},
                                {"settings",
                                 {{"connection", settings.scanToolConnection()},
                                  {"device", chosenJson},
                                  {"deviceListed", chosenListed},
                                  {"baudRate", serialBaudRateText(settings.scanToolBaudRate())}}}};
  std::printf("%s\n", cli::jsonText(out).c_str());
}

void printTable(const std::vector<SerialDevice>& devices, const std::optional<std::string>& chosen, bool chosenListed) {
  SettingsManager& settings = SettingsManager::defaultManager();
  if (devices.empty()) {
    std::printf("No serial devices found; is the adapter plugged in (a Bluetooth one bound to /dev/rfcomm0)?\n");
  } else {
    std::printf("Serial devices (* the one the settings use):\n");
  }
  for (const auto& device : devices) {
    bool selected = chosen && sameSerialDevice(device.path, *chosen);
    // Names come from the devices themselves: shown, never obeyed by the terminal.
    std::printf("%c %-16s %-12s %-10s %s\n", selected ? '*' : ' ', visibleText(device.path).c_str(),
                visibleText(device.driver).c_str(), visibleText(usbId(device)).c_str(), visibleText(nameOf(device)).c_str());
    for (const auto& name : device.byIdNames) std::printf("    %s\n", visibleText(name).c_str());
  }
  std::printf("Settings: connection %s, serial device %s%s, %s baud\n", settings.scanToolConnection().c_str(),
              chosen ? visibleText(*chosen).c_str() : "(none)", chosen && !chosenListed ? " (not listed above)" : "",
              serialBaudRateText(settings.scanToolBaudRate()).c_str());
}

int listAdapters(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, {}, {"--json"});
  if (!args.ok()) return cli::fail(args.error());
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());
  auto devices = listSerialDevices();
  auto chosen = SettingsManager::defaultManager().scanToolSerialDevice();
  bool chosenListed = false;
  for (const auto& device : devices) chosenListed = chosenListed || (chosen && sameSerialDevice(device.path, *chosen));
  if (args.flag("--json")) printJson(devices, chosen, chosenListed);
  else printTable(devices, chosen, chosenListed);
  return 0;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_adapters, "adapters", "adapters [--json]", listAdapters);
