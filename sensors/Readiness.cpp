#include "sensors/Readiness.h"

#include <algorithm>

namespace readinessdecoding {
namespace {

constexpr const char* kContinuousMonitors[] = {"misfire", "fuel system", "components"};
constexpr const char* kSparkMonitors[] = {
    "catalyst",      "heated catalyst",        "evaporative system", "secondary air system",
    "A/C refrigerant", "oxygen sensor",        "oxygen sensor heater", "EGR/VVT system",
};
// Bits 2 and 4 are reserved for compression ignition.
constexpr const char* kCompressionMonitors[] = {
    "NMHC catalyst", "NOx/SCR aftertreatment", nullptr, "boost pressure",
    nullptr,         "exhaust gas sensor",     "particulate filter", "EGR/VVT system",
};

MonitorState stateOf(bool supported, bool incomplete) {
  if (!supported) return MonitorState::NotSupported;
  return incomplete ? MonitorState::NotComplete : MonitorState::Complete;
}

std::vector<MonitorStatus> monitorsOf(const Bytes& data, Ignition ignition) {
  std::vector<MonitorStatus> monitors;
  for (unsigned bit = 0; bit < 3; ++bit) {
    monitors.push_back({kContinuousMonitors[bit], stateOf(data[1] & (1u << bit), data[1] & (0x10u << bit))});
  }
  const auto& names = ignition == Ignition::Spark ? kSparkMonitors : kCompressionMonitors;
  for (unsigned bit = 0; bit < 8; ++bit) {
    if (names[bit]) monitors.push_back({names[bit], stateOf(data[2] & (1u << bit), data[3] & (1u << bit))});
  }
  return monitors;
}

std::string listText(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace
}  // namespace readinessdecoding

std::optional<Readiness> readinessSinceClear(const Bytes& data) {
  if (data.size() < 4) return std::nullopt;
  Readiness readiness;
  readiness.milOn = data[0] & 0x80;
  readiness.storedCodeCount = data[0] & 0x7F;
  readiness.ignition = data[1] & 0x08 ? Ignition::Compression : Ignition::Spark;
  readiness.monitors = readinessdecoding::monitorsOf(data, readiness.ignition);
  return readiness;
}

std::optional<std::vector<MonitorStatus>> readinessThisDriveCycle(const Bytes& data, Ignition ignition) {
  if (data.size() < 4) return std::nullopt;
  return readinessdecoding::monitorsOf(data, ignition);
}

Readiness combinedReadiness(const std::vector<Readiness>& units) {
  if (units.empty()) return {};
  Readiness combined = units.front();
  for (std::size_t u = 1; u < units.size(); ++u) {
    const Readiness& unit = units[u];
    combined.milOn = combined.milOn || unit.milOn;
    combined.storedCodeCount += unit.storedCodeCount;
    if (unit.ignition != combined.ignition) continue;  // another set of monitors: not comparable bit by bit
    for (std::size_t i = 0; i < combined.monitors.size() && i < unit.monitors.size(); ++i) {
      MonitorState& state = combined.monitors[i].state;
      MonitorState other = unit.monitors[i].state;
      if (state == MonitorState::NotSupported || other == MonitorState::NotComplete) {
        if (other != MonitorState::NotSupported) state = other;
      }
    }
  }
  return combined;
}

std::optional<Readiness> readinessOfUnits(const std::vector<Bytes>& answers) {
  std::vector<Readiness> units;
  for (const Bytes& data : answers) {
    if (auto readiness = readinessSinceClear(data)) units.push_back(*readiness);
  }
  if (units.empty()) return std::nullopt;
  return combinedReadiness(units);
}

std::optional<std::vector<MonitorStatus>> driveCycleOfUnits(const std::vector<Bytes>& answers, Ignition ignition) {
  std::vector<Readiness> units;
  for (const Bytes& data : answers) {
    if (auto monitors = readinessThisDriveCycle(data, ignition)) units.push_back({false, 0, ignition, *monitors});
  }
  if (units.empty()) return std::nullopt;
  return combinedReadiness(units).monitors;
}

std::vector<std::string> incompleteMonitors(const std::vector<MonitorStatus>& monitors) {
  std::vector<std::string> names;
  for (const auto& monitor : monitors) {
    if (monitor.state == MonitorState::NotComplete) names.push_back(monitor.name);
  }
  return names;
}

bool readyForInspection(const Readiness& readiness) {
  return !readiness.milOn && incompleteMonitors(readiness.monitors).empty();
}

std::string readinessVerdict(const Readiness& readiness) {
  if (readyForInspection(readiness)) return "Ready for an emissions inspection";
  std::vector<std::string> incomplete = incompleteMonitors(readiness.monitors);
  // A lit check engine light fails an inspection whatever the monitors say.
  std::string reasons = readiness.milOn ? "the check engine light is on" : "";
  if (!incomplete.empty()) {
    reasons += (reasons.empty() ? "the " : " and the ") + readinessdecoding::listText(incomplete) +
               (incomplete.size() == 1 ? " monitor is" : " monitors are") + " not complete yet";
  }
  return "Not ready for an emissions inspection: " + reasons;
}

const char* monitorStateText(MonitorState state) {
  switch (state) {
    case MonitorState::NotSupported: return "not supported";
    case MonitorState::Complete: return "complete";
    case MonitorState::NotComplete: return "not complete";
  }
  return "not supported";
}
