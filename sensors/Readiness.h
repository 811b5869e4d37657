// Inspection readiness: the on-board monitors of PID 01 01 (since the codes were last
// cleared) and PID 01 41 (this drive cycle), each supported or not and complete or not.
// Byte B bit 3 says which set bytes C and D describe: spark ignition (catalyst,
// evaporative system ...) or compression ignition (NMHC catalyst, particulate filter ...).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

enum class Ignition { Spark, Compression };
enum class MonitorState { NotSupported, Complete, NotComplete };

struct MonitorStatus {
  std::string name;
  MonitorState state = MonitorState::NotSupported;
  bool operator==(const MonitorStatus&) const = default;
};

struct Readiness {
  bool milOn = false;
  int storedCodeCount = 0;
  Ignition ignition = Ignition::Spark;
  std::vector<MonitorStatus> monitors;  // the continuous three first, then the set of the ignition
};

// PID 01 01's four data bytes; none when there are fewer.
std::optional<Readiness> readinessSinceClear(const Bytes& data);
// PID 01 41's four data bytes, read with the ignition that PID 01 01 gave; NotSupported there
// means not enabled this drive cycle.
std::optional<std::vector<MonitorStatus>> readinessThisDriveCycle(const Bytes& data, Ignition ignition);
// Several units' readiness as one: a monitor is supported when a unit supports it, and
// complete only when every unit that supports it has completed it.
Readiness combinedReadiness(const std::vector<Readiness>& units);
// Every answering unit's PID 01 01 data as one; none when no unit's answer can be read.
std::optional<Readiness> readinessOfUnits(const std::vector<Bytes>& answers);
// Every answering unit's PID 01 41 data as one; none when no unit's answer can be read.
std::optional<std::vector<MonitorStatus>> driveCycleOfUnits(const std::vector<Bytes>& answers, Ignition ignition);
// The monitors that are supported and not complete yet, in their order.
std::vector<std::string> incompleteMonitors(const std::vector<MonitorStatus>& monitors);
// Every supported monitor complete, and the check engine light off.
bool readyForInspection(const Readiness& readiness);
// "Ready for an emissions inspection", or "Not ready for an emissions inspection: the
// catalyst and evaporative system monitors are not complete yet" (a lit check engine
// light is named first).
std::string readinessVerdict(const Readiness& readiness);
// "complete", "not complete", "not supported"
const char* monitorStateText(MonitorState state);
