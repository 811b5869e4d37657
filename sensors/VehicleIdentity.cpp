#include "sensors/VehicleIdentity.h"

#include <cstdio>

void VehicleIdentity::takeSupported(const VehicleInformationReading& reading) {
  if (reading.units.empty()) return;
  supported.emplace();
  for (const auto& unit : reading.units) {
    for (std::uint8_t type : supportedInfoTypes(unit.items.empty() ? Bytes{} : unit.items.front())) supported->insert(type);
  }
}

UnitIdentity& VehicleIdentity::unitFor(std::uint32_t address, std::size_t ordinal) {
  // Units the replies do not name are matched by the order they answer in.
  if (address == 0) {
    std::size_t seen = 0;
    for (auto& unit : units) {
      if (unit.address == 0 && seen++ == ordinal) return unit;
    }
  } else {
    for (auto& unit : units) {
      if (unit.address == address) return unit;
    }
  }
  units.push_back({address, {}, {}, {}});
  return units.back();
}

void VehicleIdentity::take(std::uint8_t infoType, const VehicleInformationReading& reading) {
  // A unit that does not have this item may refuse it; that is no failure of the whole.
  if (infoType == kInfoTypeVin && reading.refusal && reading.units.empty()) vinRefusal = reading.refusal;
  std::size_t ordinal = 0;
  for (const auto& unit : reading.units) {
    if (infoType == kInfoTypeVin) {
      if (!unit.items.empty() && !vin) vin = informationText(unit.items.front());
      continue;
    }
    UnitIdentity& identity = unitFor(unit.unit, unit.unit == 0 ? ordinal++ : 0);
    for (const auto& item : unit.items) {
      if (infoType == kInfoTypeCalibrationIds) identity.calibrationIds.push_back(informationText(item));
      if (infoType == kInfoTypeCalibrationVerificationNumbers) identity.cvns.push_back(informationHex(item));
      if (infoType == kInfoTypeEcuName) identity.name = ecuNameText(item);
    }
  }
}

std::optional<std::string> VehicleIdentity::addressText(const UnitIdentity& unit) {
  if (unit.address == 0) return std::nullopt;
  char text[12];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(unit.address));
  return text;
}
