#include "screens/dashboard/DashboardRows.h"

#include <cstdio>

#include "sensors/Sensor.h"

std::string rowKeyForPID(std::uint32_t pid, bool measurement2) {
  char key[16];
  std::snprintf(key, sizeof key, measurement2 ? "%02X-2" : "%02X-1", pid & 0xFFu);
  return key;
}

DashboardRows DashboardRows::forSupportedPIDs(const std::vector<int>& pids) {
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
  return rows;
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
