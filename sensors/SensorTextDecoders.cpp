#include <array>

#include "sensors/Sensor.h"

namespace {

// Every decoder reads data byte A and nothing else.
std::optional<std::uint8_t> firstByte(const Bytes& data) {
  if (data.empty()) return std::nullopt;
  return data[0];
}

}  // namespace

OptionalText Sensor::calculateStringForData(const Bytes& data) const {
  switch (pid()) {
    case 0x03: return calculateFuelSystemStatus(data);
    case 0x12: return calculateSecondaryAirStatus(data);
    case 0x13: return calculateOxygenSensorsPresent(data);
    case 0x1C: return calculateDesignRequirements(data);
    case 0x1D: return std::string();
    case 0x1E: return calculateAuxiliaryInputStatus(data);
    case 0x51: return calculateFuelType(data);
    case 0x7D:
    case 0x7E: return calculateNotToExceedStatus(data);
    default: return std::nullopt;
  }
}

// Only the first fuel system is shown; its byte is A.
OptionalText Sensor::calculateFuelSystemStatus(const Bytes& data) {
  switch (firstByte(data).value_or(0)) {
    case 1: return std::string("Open Loop");
    case 2: return std::string("Closed Loop");
    case 4: return std::string("OL-Drive");
    case 8: return std::string("OL-Fault");
    case 16: return std::string("CL-Fault");
    default: return std::nullopt;
  }
}

OptionalText Sensor::calculateSecondaryAirStatus(const Bytes& data) {
  switch (firstByte(data).value_or(0)) {
    case 1: return std::string("AIR_STAT: UPS");
    case 2: return std::string("AIR_STAT: DNS");
    case 4: return std::string("AIR_STAT: OFF");
    default: return std::nullopt;
  }
}

OptionalText Sensor::calculateOxygenSensorsPresent(const Bytes& data) {
  static constexpr std::array<const char*, 8> kSensorNames = {"O2S11", "O2S12", "O2S13", "O2S14",
                                                              "O2S21", "O2S22", "O2S23", "O2S24"};
  unsigned present = firstByte(data).value_or(0);
  if (present == 0) return std::nullopt;
  std::string text;
  for (std::size_t bit = 0; bit < kSensorNames.size(); ++bit) {
    if ((present & (1u << bit)) == 0) continue;
    if (!text.empty()) text += ", ";
    text += kSensorNames[bit];
  }
  return text;
}

OptionalText Sensor::calculateDesignRequirements(const Bytes& data) {
  static constexpr std::array<const char*, 14> kStandards = {
      "N/A",   "OBD II",          "OBD",          "OBD I and OBD II",     "OBD I",
      "NO OBD", "EOBD",           "EOBD and OBD II", "EOBD and OBD",      "EOBD, OBD and OBD II",
      "JOBD",  "JOBD and OBD II", "JOBD and EOBD", "JOBD, EOBD, and OBD II"};
  std::optional<std::uint8_t> standard = firstByte(data);
  if (!standard) return std::nullopt;
  return std::string(*standard < kStandards.size() ? kStandards[*standard] : kStandards[0]);
}

// The auxiliary input (power take-off) has no text on the display.
OptionalText Sensor::calculateAuxiliaryInputStatus(const Bytes&) { return std::nullopt; }

OptionalText Sensor::calculateFuelType(const Bytes& data) {
  static constexpr std::array<const char*, 24> kFuelTypes = {
      "Not available",
      "Gasoline",
      "Methanol",
      "Ethanol",
      "Diesel",
      "LPG",
      "CNG",
      "Propane",
      "Electric",
      "Bifuel running Gasoline",
      "Bifuel running Methanol",
      "Bifuel running Ethanol",
      "Bifuel running LPG",
      "Bifuel running CNG",
      "Bifuel running Propane",
      "Bifuel running Electricity",
      "Bifuel running electric and combustion engine",
      "Hybrid gasoline",
      "Hybrid Ethanol",
      "Hybrid Diesel",
      "Hybrid Electric",
      "Hybrid running electric and combustion engine",
      "Hybrid Regenerative",
      "Bifuel running diesel"};
  std::optional<std::uint8_t> type = firstByte(data);
  if (!type || *type >= kFuelTypes.size()) return std::nullopt;
  return std::string(kFuelTypes[*type]);
}

// Bits 0 to 3 of byte A: inside the area, outside it, in a maker's carve-out, in a deficiency area.
OptionalText Sensor::calculateNotToExceedStatus(const Bytes& data) {
  static constexpr std::array<const char*, 4> kAreas = {"Inside", "Outside", "Carve-out", "Deficiency"};
  std::optional<std::uint8_t> status = firstByte(data);
  if (!status) return std::nullopt;
  std::string text;
  for (std::size_t bit = 0; bit < kAreas.size(); ++bit) {
    if ((*status & (1u << bit)) == 0) continue;
    if (!text.empty()) text += ", ";
    text += kAreas[bit];
  }
  return text;
}
