// The dashboard's rows: one per measurement of every supported PID, under keys "0C-1"
// and "0C-2", and what each row shows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CustomParameterSensors;
class Sensor;

struct SensorTableViewDescriptor {
  std::shared_ptr<Sensor> sensor;  // none for a PID the sensor table does not describe
  unsigned tableViewRow = 0;
  bool measurement2 = false;
  bool isMeasurement2() const { return measurement2; }
};

enum class DashboardRowKind {
  Hidden,      // a PID above the sensor table: present, 0 high
  AlphaValue,  // a decoded text: value and name
  Supported,   // bitmaps and the lamp status: "Supported" or the code count
  SensorGraph, // value, gauge and chart
};

// "0C-1"; a custom parameter's row (its sensor's PID is its scan target) "custom-1" for the first.
std::string rowKeyForPID(std::uint32_t pid, bool measurement2);

struct DashboardRows {
  std::vector<std::string> keys;                         // in row order
  std::map<std::string, SensorTableViewDescriptor> map;  // key -> row

  // One row per measurement of each PID, in the order given, then one per custom parameter.
  static DashboardRows forSupportedPIDs(const std::vector<int>& pids, const CustomParameterSensors* custom = nullptr);
  const SensorTableViewDescriptor* find(const std::string& key) const;
  const SensorTableViewDescriptor* rowAt(std::size_t index) const;
  void clear();
};

// The supported PIDs the dashboard lists and polls: those up to 0x4E, or all with "Show All Parameters".
std::vector<int> pidsShownOnDashboard(const std::vector<int>& supported, bool showAllParameters);

// A custom parameter's row: drawn as the others, but no gauge screen opens from it.
bool isCustomParameterRow(const SensorTableViewDescriptor& row);

DashboardRowKind rowKindFor(const SensorTableViewDescriptor& row);
double rowHeightFor(DashboardRowKind kind);
