// The car's identity gathered from its service 09 answers: the VIN, and per control unit its
// calibration IDs, verification numbers and name. drivanta-cli info and the vehicle screen
// ask the same requests in the same order and collect the answers here.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sensors/VehicleInformation.h"

// What one control unit said across the requests.
struct UnitIdentity {
  std::uint32_t address = 0;  // 0 when the replies do not name the unit
  std::vector<std::string> calibrationIds, cvns;
  std::string name;
};

// The info types asked after the supported ones, in order.
inline constexpr std::uint8_t kVehicleIdentityInfoTypes[] = {kInfoTypeVin, kInfoTypeCalibrationIds,
                                                             kInfoTypeCalibrationVerificationNumbers, kInfoTypeEcuName};

struct VehicleIdentity {
  std::optional<std::set<std::uint8_t>> supported;  // none: the car did not list them (an older one is asked for each)
  std::optional<std::string> vin;
  std::optional<std::uint8_t> vinRefusal;  // the negative response code when no unit gave the VIN
  std::vector<UnitIdentity> units;

  // The answer to 09 00.
  void takeSupported(const VehicleInformationReading& reading);
  bool wanted(std::uint8_t infoType) const { return !supported || supported->count(infoType) > 0; }
  // The answer to one of kVehicleIdentityInfoTypes.
  void take(std::uint8_t infoType, const VehicleInformationReading& reading);
  // "7E8"; none when the replies do not name the unit.
  static std::optional<std::string> addressText(const UnitIdentity& unit);

 private:
  UnitIdentity& unitFor(std::uint32_t address, std::size_t ordinal);
};
