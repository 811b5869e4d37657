#include "tools/simcar/SimulatedCar.h"

#include <algorithm>

#include "tools/simcar/PidValues.h"

namespace simcar {
namespace {
// Before the first clear the car has a history; these are its figures then.
constexpr int kWarmupsBeforeClear = 40;
constexpr double kDistanceWithMilBeforeClearKm = 57;
constexpr double kMinutesWithMilBeforeClear = 74;
}  // namespace

SimulatedCar::SimulatedCar(CarProfile profile, std::uint64_t seed)
    : _profile(std::move(profile)), _engine(_profile.engine, seed) {
  for (const auto& ecu : _profile.ecus) _memory.push_back({ecu.storedCodes, ecu.pendingCodes});
}

bool SimulatedCar::supportsGroup(const EcuProfile& ecu, std::uint8_t group) const {
  return group == 0 || (!ecu.pids.empty() && *ecu.pids.rbegin() > group);
}

ByteList SimulatedCar::bitmap(const EcuProfile& ecu, std::uint8_t group) const {
  ByteList bits(4, 0);
  for (int offset = 1; offset <= 0x20; ++offset) {
    int pid = group + offset;
    bool supported = offset == 0x20 ? pid <= 0xE0 && supportsGroup(ecu, static_cast<std::uint8_t>(pid))
                                    : ecu.pids.count(static_cast<std::uint8_t>(pid)) > 0;
    if (supported) bits[static_cast<std::size_t>((offset - 1) / 8)] |= static_cast<std::uint8_t>(0x80 >> ((offset - 1) % 8));
  }
  return bits;
}

std::vector<EcuAnswer> SimulatedCar::currentData(std::uint8_t pid, double seconds) const {
  std::vector<EcuAnswer> answers;
  EngineState engine = _engine.stateAt(seconds);
  double distanceNow = engine.distanceKm;
  double minutesNow = engine.runSeconds / 60;
  for (std::size_t i = 0; i < _profile.ecus.size(); ++i) {
    const EcuProfile& ecu = _profile.ecus[i];
    if (pid % 0x20 == 0) {
      if (supportsGroup(ecu, pid)) answers.push_back({ecu.address, bitmap(ecu, pid)});
      continue;
    }
    if (!ecu.pids.count(pid)) continue;
    auto fixed = ecu.fixed.find(pid);
    if (fixed != ecu.fixed.end()) {
      answers.push_back({ecu.address, fixed->second});
      continue;
    }
    DiagnosticState diagnostics;
    diagnostics.storedCodeCount = static_cast<int>(_memory[i].stored.size());
    diagnostics.milOn = !_memory[i].stored.empty();
    if (!_cleared) diagnostics.incompleteMonitors = ecu.incompleteMonitors;
    if (_cleared) {
      EngineState atClear = _engine.stateAt(_clearedAt);
      diagnostics.distanceSinceClearKm = distanceNow - atClear.distanceKm;
      diagnostics.minutesSinceClear = minutesNow - atClear.runSeconds / 60;
    } else {
      diagnostics.distanceSinceClearKm = _profile.engine.distanceSinceClearKm + distanceNow;
      diagnostics.minutesSinceClear = _profile.engine.distanceSinceClearKm * 1.2 + minutesNow;  // about 50 km/h
      diagnostics.warmupsSinceClear = kWarmupsBeforeClear;
      if (diagnostics.milOn) {
        diagnostics.distanceWithMilKm = kDistanceWithMilBeforeClearKm + distanceNow;
        diagnostics.minutesWithMil = kMinutesWithMilBeforeClear + minutesNow;
      }
    }
    if (auto data = encodePid(pid, engine, diagnostics)) answers.push_back({ecu.address, *data});
  }
  return answers;
}

namespace {

// "ECM-EngineControl" as 20 bytes: the acronym and the name, each padded with zeros.
ByteList ecuNameBytes(const std::string& name) {
  auto dash = name.find('-');
  ByteList bytes(20, 0x00);
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dash), bytes.begin());
  bytes[4] = '-';
  std::copy(name.begin() + static_cast<std::ptrdiff_t>(dash) + 1, name.end(), bytes.begin() + 5);
  return bytes;
}

}  // namespace

ByteList SimulatedCar::informationOf(std::size_t unit, std::uint8_t infoType) const {
  const EcuProfile& ecu = _profile.ecus[unit];
  bool hasVin = unit == 0 && _profile.vin;  // the engine unit knows the VIN
  switch (infoType) {
    case 0x00: {
      ByteList bits(4, 0x00);
      if (hasVin) bits[0] |= 0x40;
      if (!ecu.calibrationIds.empty()) bits[0] |= 0x10;
      if (!ecu.cvns.empty()) bits[0] |= 0x04;
      if (!ecu.ecuName.empty()) bits[1] |= 0x40;
      if (bits == ByteList(4, 0x00)) return {};
      return bits;
    }
    case 0x02: {
      if (!hasVin) return {};
      ByteList data{0x01};
      data.insert(data.end(), _profile.vin->begin(), _profile.vin->end());
      return data;
    }
    case 0x04: {
      if (ecu.calibrationIds.empty()) return {};
      ByteList data{static_cast<std::uint8_t>(ecu.calibrationIds.size())};
      for (const auto& id : ecu.calibrationIds) {
        ByteList item(16, 0x00);
        std::copy(id.begin(), id.end(), item.begin());
        data.insert(data.end(), item.begin(), item.end());
      }
      return data;
    }
    case 0x06: {
      if (ecu.cvns.empty()) return {};
      ByteList data{static_cast<std::uint8_t>(ecu.cvns.size())};
      for (const auto& cvn : ecu.cvns) data.insert(data.end(), cvn.begin(), cvn.end());
      return data;
    }
    case 0x0A: {
      if (ecu.ecuName.empty()) return {};
      ByteList data{0x01};
      ByteList name = ecuNameBytes(ecu.ecuName);
      data.insert(data.end(), name.begin(), name.end());
      return data;
    }
    default: return {};
  }
}

std::vector<EcuAnswer> SimulatedCar::vehicleInformation(std::uint8_t infoType) const {
  std::vector<EcuAnswer> answers;
  for (std::size_t i = 0; i < _profile.ecus.size(); ++i) {
    ByteList data = informationOf(i, infoType);
    if (!data.empty()) answers.push_back({_profile.ecus[i].address, data});
  }
  return answers;
}

namespace {

// What a unit freezes with a code, where it supports the PID; all in the first group.
constexpr std::uint8_t kFrozenPids[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};
// Model time at which the frames were stored: a warm engine on the move.
constexpr double kFrameStoredAtSeconds = 900;

}  // namespace

std::vector<EcuAnswer> SimulatedCar::freezeFrame(std::uint8_t pid) const {
  std::vector<EcuAnswer> answers;
  EngineState frozen = _engine.stateAt(kFrameStoredAtSeconds);
  for (std::size_t i = 0; i < _profile.ecus.size(); ++i) {
    const EcuProfile& ecu = _profile.ecus[i];
    if (_memory[i].stored.empty()) continue;
    std::vector<std::uint8_t> frozenPids;
    for (std::uint8_t frozenPid : kFrozenPids) {
      if (ecu.pids.count(frozenPid)) frozenPids.push_back(frozenPid);
    }
    if (pid == 0x02) {
      std::uint16_t code = _memory[i].stored.front();
      answers.push_back({ecu.address, {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)}});
    } else if (pid == 0x00) {
      ByteList bits(4, 0x00);
      for (std::uint8_t frozenPid : frozenPids) bits[(frozenPid - 1u) / 8] |= static_cast<std::uint8_t>(0x80u >> ((frozenPid - 1u) % 8));
      bits[0] |= 0x40;  // PID 02, the code
      answers.push_back({ecu.address, bits});
    } else if (std::find(frozenPids.begin(), frozenPids.end(), pid) != frozenPids.end()) {
      auto fixed = ecu.fixed.find(pid);
      if (fixed != ecu.fixed.end()) answers.push_back({ecu.address, fixed->second});
      else if (auto data = encodePid(pid, frozen, DiagnosticState{})) answers.push_back({ecu.address, *data});
    }
  }
  return answers;
}

std::vector<EcuAnswer> SimulatedCar::dataByIdentifier(std::uint16_t identifier) const {
  std::vector<EcuAnswer> answers;
  for (const auto& ecu : _profile.ecus) {
    auto found = ecu.dataIdentifiers.find(identifier);
    if (found != ecu.dataIdentifiers.end()) answers.push_back({ecu.address, found->second});
  }
  return answers;
}

namespace {

constexpr std::size_t kOlderLayoutTestBytes = 5;  // limit type and component, value, limit

}  // namespace

std::vector<EcuAnswer> SimulatedCar::monitorTestResults(std::uint8_t mid) const {
  std::vector<EcuAnswer> answers;
  for (const auto& ecu : _profile.ecus) {
    if (ecu.monitorTests.empty()) continue;
    if (mid % 0x20 != 0) {
      auto found = ecu.monitorTests.find(mid);
      if (found == ecu.monitorTests.end()) continue;
      if (isCanProtocol(_profile.protocol)) {
        answers.push_back({ecu.address, found->second});
        continue;
      }
      for (std::size_t at = 0; at + kOlderLayoutTestBytes <= found->second.size(); at += kOlderLayoutTestBytes) {
        answers.push_back({ecu.address, ByteList(found->second.begin() + static_cast<std::ptrdiff_t>(at),
                                                 found->second.begin() + static_cast<std::ptrdiff_t>(at + kOlderLayoutTestBytes))});
      }
      continue;
    }
    if (mid != 0 && ecu.monitorTests.rbegin()->first < mid) continue;  // nothing in this group or after it
    ByteList bits(4, 0x00);
    for (const auto& [listed, tests] : ecu.monitorTests) {
      if (listed > mid && listed < mid + 0x20) {
        unsigned offset = listed - mid - 1u;
        bits[offset / 8] |= static_cast<std::uint8_t>(0x80u >> (offset % 8));
      }
      if (listed > mid + 0x20) bits[3] |= 0x01;
    }
    answers.push_back({ecu.address, bits});
  }
  return answers;
}

std::vector<EcuCodes> SimulatedCar::troubleCodes(CodeKind kind) const {
  std::vector<EcuCodes> result;
  for (std::size_t i = 0; i < _profile.ecus.size(); ++i) {
    const auto& codes = kind == CodeKind::Stored    ? _memory[i].stored
                        : kind == CodeKind::Pending ? _memory[i].pending
                                                    : _profile.ecus[i].permanentCodes;
    result.push_back({_profile.ecus[i].address, codes});
  }
  return result;
}

std::vector<std::uint32_t> SimulatedCar::clearTroubleCodes(double seconds) {
  std::vector<std::uint32_t> answering;
  for (std::size_t i = 0; i < _profile.ecus.size(); ++i) {
    _memory[i].stored.clear();
    _memory[i].pending.clear();
    answering.push_back(_profile.ecus[i].address);
  }
  _cleared = true;
  _clearedAt = seconds;
  return answering;
}

}  // namespace simcar
