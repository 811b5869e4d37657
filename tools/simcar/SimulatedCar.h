// The car behind the diagnostic socket: which control units answer which request, with which
// data, and their trouble-code memory. Knows nothing about any adapter's text format.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/simcar/CarProfile.h"
#include "tools/simcar/EngineModel.h"

namespace simcar {

// One control unit's answer: its address and the data bytes after the service (and PID).
struct EcuAnswer {
  std::uint32_t address = 0;
  ByteList data;
};

struct EcuCodes {
  std::uint32_t address = 0;
  std::vector<std::uint16_t> codes;
};

enum class CodeKind { Stored, Pending, Permanent };  // services 03, 07, 0A

class SimulatedCar {
 public:
  SimulatedCar(CarProfile profile, std::uint64_t seed);

  const CarProfile& profile() const { return _profile; }
  int protocolNumber() const { return _profile.protocol; }

  // Service 01: the units that support pid (bitmap PIDs 00, 20, 40 ... included) and their
  // data at the given time since the simulation began. Empty: nobody answers.
  std::vector<EcuAnswer> currentData(std::uint8_t pid, double seconds) const;
  // Service 09 as on CAN: info type 00 (a bitmap), 02 (the VIN, from the first unit), 04
  // (calibration IDs), 06 (CVNs) and 0A (ECU name); the data is a count byte and the items.
  std::vector<EcuAnswer> vehicleInformation(std::uint8_t infoType) const;
  // Service 02, frame 0, as frozen when each unit stored its first code: PID 02 that code,
  // 00 the bitmap of the frame's PIDs, others their data. Units without a frame (no stored
  // code, or cleared) do not answer.
  std::vector<EcuAnswer> freezeFrame(std::uint8_t pid) const;
  // Service 06: on CAN a MID's tests (eight bytes each) in one answer per unit; on the older
  // buses one answer per test of the TID (limit type and component, value, limit). For 00,
  // 20, 40 ... the bitmap of the IDs in the group (bit 0: a later group has some). Units
  // without it do not answer.
  std::vector<EcuAnswer> monitorTestResults(std::uint8_t mid) const;
  // Service 22: the units that have the data identifier, with its data.
  std::vector<EcuAnswer> dataByIdentifier(std::uint16_t identifier) const;
  // Every unit answers, with or without codes.
  std::vector<EcuCodes> troubleCodes(CodeKind kind) const;
  // Service 04: forgets stored and pending codes and turns the lamp off; returns who answers.
  std::vector<std::uint32_t> clearTroubleCodes(double seconds);

  EngineState engineAt(double seconds) const { return _engine.stateAt(seconds); }

 private:
  struct EcuMemory {
    std::vector<std::uint16_t> stored, pending;
  };
  bool supportsGroup(const EcuProfile& ecu, std::uint8_t group) const;
  ByteList informationOf(std::size_t unit, std::uint8_t infoType) const;
  ByteList bitmap(const EcuProfile& ecu, std::uint8_t group) const;

  CarProfile _profile;
  EngineModel _engine;
  std::vector<EcuMemory> _memory;  // per entry of _profile.ecus
  bool _cleared = false;
  double _clearedAt = 0;
};

}  // namespace simcar
