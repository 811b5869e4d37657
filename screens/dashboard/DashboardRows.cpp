#include "screens/dashboard/DashboardRows.h"

#include <cstdio>
#include <string>

#include "scantool/ScanToolServices.h"
#include "sensors/CustomParametersSensors.h"
#include "sensors/Sensor.h"

std::string rowKeyForPID(std::uint32_t pid, bool measurement2) {
  if (pid >= static_cast<std::uint32_t>(kScanToolFirstCustomTarget)) {
    return "custom-" + std::to_string(pid - static_cast<std::uint32_t>(kScanToolFirstCustomTarget) + 1);
  }
  char key[16];
  std::snprintf(key, sizeof key, measurement2 ? "%02X-2" : "%02X-1", pid & 0xFFu);
  return key;
}

DashboardRows DashboardRows::forSupportedPIDs(const std::vector<int>& pids, const CustomParameterSensors* custom) {
  DashboardRows rows;
  for (int pid : pids) {
    if (pid < 0) continue;
    auto unsignedPID = static_cast<std::uint32_t>(pid);
    std::shared_ptr<Sensor> sensor = Sensor::sensorForPID(unsignedPID);
    auto add = [&](bool measurement2) {
      std::string key = rowKeyForPID(unsignedPID, measurement2);
      rows.map[key] = SensorTableViewDescriptor{sensor, static_cast<unsigned>(rows.keys.size()), measurement2};
      rows.keys.push_back(std::move(key));
    };
    add(false);
    if (sensor && sensor->isMultiValue()) add(true);
  }
  for (std::size_t i = 0; custom && i < custom->size(); ++i) {
    std::string key = rowKeyForPID(custom->sensor(i)->pid(), false);
    rows.map[key] = SensorTableViewDescriptor{custom->sensor(i), static_cast<unsigned>(rows.keys.size()), false};
    rows.keys.push_back(std::move(key));
  }
  return rows;
}

bool isCustomParameterRow(const SensorTableViewDescriptor& row) {
  return row.sensor && row.sensor->pid() >= static_cast<std::uint32_t>(kScanToolFirstCustomTarget);
}

const SensorTableViewDescriptor* DashboardRows::find(const std::string& key) const {
  auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

const SensorTableViewDescriptor* DashboardRows::rowAt(std::size_t index) const {
  return index < keys.size() ? find(keys[index]) : nullptr;
}

void DashboardRows::clear() {
  keys.clear();
  map.clear();
}

std::vector<int> pidsShownOnDashboard(const std::vector<int>& supported, bool showAllParameters) {
  std::vector<int> shown;
  for (int pid : supported) {
    if (showAllParameters || (pid >= 0 && static_cast<std::uint32_t>(pid) <= kSensorHighestDefaultPID)) shown.push_back(pid);
  }
  return shown;
}

DashboardRowKind rowKindFor(const SensorTableViewDescriptor& row) {
  if (!row.sensor) return DashboardRowKind::Hidden;
  if (row.sensor->isAlphaValue()) return DashboardRowKind::AlphaValue;
  // Above 0x4E a PID without a number (a record such as the AECD run times) is listed, not drawn.
  if (row.sensor->pid() > kSensorHighestDefaultPID && !row.sensor->hasFormulaForMeasurement1()) {
    return DashboardRowKind::Supported;
  }
  switch (row.sensor->pid()) {
    case 0x00: case 0x01: case 0x02: case 0x20: case 0x40: case 0x41:
      return DashboardRowKind::Supported;
    default:
      return DashboardRowKind::SensorGraph;
  }
}

double rowHeightFor(DashboardRowKind kind) {
  switch (kind) {
    case DashboardRowKind::Hidden: return 0;
    case DashboardRowKind::AlphaValue:
    case DashboardRowKind::Supported: return 44;
    case DashboardRowKind::SensorGraph: return 130;
  }
  return 0;
}
