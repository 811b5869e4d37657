// Service 09 (vehicle information) replies, per control unit.
//
// CAN: one message per unit, "49 <type> <count> <items>", the items of a fixed size
// (VIN 17 characters, calibration IDs 16, CVNs 4 bytes, ECU name 20); the supported
// types (00) are a four-byte bitmap without the count. K-line and J1850: the same
// bytes four at a time, one message each, numbered from 1 in their third byte
// ("49 02 01 00 00 00 31"); the VIN is led by three zero bytes to fill the first one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sensors/UnitMessage.h"

inline constexpr std::uint8_t kInfoTypeSupported = 0x00;
inline constexpr std::uint8_t kInfoTypeVin = 0x02;
inline constexpr std::uint8_t kInfoTypeCalibrationIds = 0x04;
inline constexpr std::uint8_t kInfoTypeCalibrationVerificationNumbers = 0x06;
inline constexpr std::uint8_t kInfoTypeEcuName = 0x0A;

struct UnitInformation {
  std::uint32_t unit = 0;    // the sender; 0 when the reply does not name it
  std::vector<Bytes> items;  // in the unit's order
};

struct VehicleInformationReading {
  std::vector<UnitInformation> units;      // in the order they answered
  std::optional<std::uint8_t> refusal;     // a unit's negative response code (7F 09 xx)
  std::string problem;                     // why a unit's answer cannot be read whole; empty when all can
};

// The answers to "09 <infoType>" among the messages (others are left out). Legacy messages
// of a unit that the reply does not name are told apart by their numbers starting again.
VehicleInformationReading readVehicleInformation(const std::vector<UnitMessage>& messages, std::uint8_t infoType,
                                                 bool can);

// Items as text: the characters up to the first zero byte (calibration IDs and ECU names are
// padded with zeros), characters outside printable ASCII as "?".
std::string informationText(const Bytes& item);
// A CVN as eight hexadecimal digits, "1A2B3C4D".
std::string informationHex(const Bytes& item);
// The info types a 09 00 bitmap lists (01 to 20).
std::vector<std::uint8_t> supportedInfoTypes(const Bytes& bitmap);
// "ECM-EngineControl" from the 20 bytes "ECM\0-EngineControl\0\0\0": the acronym, a dash, the name.
std::string ecuNameText(const Bytes& item);
