#include "sensors/VehicleInformation.h"

#include <cstdio>

#include "sensors/SupportBitmap.h"

namespace vehicleinformation {
namespace {

constexpr std::uint8_t kReplyService = 0x49;
constexpr std::size_t kLegacyBytesPerMessage = 4;

std::size_t itemSize(std::uint8_t infoType) {
  switch (infoType) {
    case kInfoTypeVin: return 17;
    case kInfoTypeCalibrationIds: return 16;
    case kInfoTypeEcuName: return 20;
    default: return 4;  // bitmaps, CVNs, counts and the in-use counters' words
  }
}

UnitInformation& unitEntry(std::vector<UnitInformation>& units, std::uint32_t sender) {
  for (auto& unit : units) {
    if (unit.unit == sender && sender != 0) return unit;
  }
  units.push_back({sender, {}});
  return units.back();
}

void addProblem(std::string& problems, const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; }

std::string unitText(std::uint32_t unit) {
  if (unit == 0) return "a unit";
  char text[16];
  std::snprintf(text, sizeof text, "unit %X", static_cast<unsigned>(unit));
  return text;
}

void splitItems(const Bytes& bytes, std::size_t from, std::size_t count, std::uint8_t infoType,
                UnitInformation& unit, std::string& problems) {
  std::size_t size = itemSize(infoType);
  std::size_t there = bytes.size() > from ? (bytes.size() - from) / size : 0;
  if (there < count) {
    addProblem(problems, "the answer of " + unitText(unit.unit) + " was cut short: " + std::to_string(count) +
                             (count == 1 ? " item" : " items") + " announced, " + std::to_string(there) + " there");
  }
  for (std::size_t i = 0; i < std::min(count, there); ++i) {
    auto start = bytes.begin() + static_cast<std::ptrdiff_t>(from + i * size);
    unit.items.emplace_back(start, start + static_cast<std::ptrdiff_t>(size));
  }
}

void readCanMessage(const UnitMessage& message, std::uint8_t infoType, VehicleInformationReading& reading) {
  UnitInformation& unit = unitEntry(reading.units, message.sender);
  const Bytes& bytes = message.message;
  if (infoType == kInfoTypeSupported) return splitItems(bytes, 2, 1, infoType, unit, reading.problem);
  if (bytes.size() < 3) {
    addProblem(reading.problem, "the answer of " + unitText(message.sender) + " holds no item count");
    return;
  }
  splitItems(bytes, 3, bytes[2], infoType, unit, reading.problem);
}

// The numbered messages of each unit joined in order; a number that does not follow the one
// before starts the next unit's answer when the reply does not name the units.
void readLegacyMessages(const std::vector<const UnitMessage*>& messages, std::uint8_t infoType,
                        VehicleInformationReading& reading) {
  struct Joined {
    std::uint32_t sender;
    Bytes bytes;
    unsigned last = 0;
  };
  std::vector<Joined> joined;
  for (const UnitMessage* message : messages) {
    const Bytes& bytes = message->message;
    if (bytes.size() < 3 + kLegacyBytesPerMessage) {
      addProblem(reading.problem, "a message of " + unitText(message->sender) + " was cut short");
      continue;
    }
    unsigned number = bytes[2];
    Joined* into = nullptr;
    for (auto& entry : joined) {
      if (entry.sender == message->sender && (message->sender != 0 || &entry == &joined.back())) into = &entry;
    }
    if (into && message->sender == 0 && number <= into->last) into = nullptr;
    if (!into) {
      joined.push_back({message->sender, {}, 0});
      into = &joined.back();
    }
    if (number != into->last + 1) {
      addProblem(reading.problem, "the answer of " + unitText(message->sender) + " misses message " +
                                      std::to_string(into->last + 1));
    }
    into->last = number;
    into->bytes.insert(into->bytes.end(), bytes.begin() + 3, bytes.begin() + 3 + kLegacyBytesPerMessage);
  }
  std::size_t size = itemSize(infoType);
  for (auto& entry : joined) {
    UnitInformation& unit = unitEntry(reading.units, entry.sender);
    if (infoType == kInfoTypeVin && entry.bytes.size() > size) {
      entry.bytes.erase(entry.bytes.begin(), entry.bytes.end() - static_cast<std::ptrdiff_t>(size));  // the zeros
    }
    splitItems(entry.bytes, 0, std::max<std::size_t>(1, entry.bytes.size() / size), infoType, unit, reading.problem);
  }
}

}  // namespace
}  // namespace vehicleinformation

VehicleInformationReading readVehicleInformation(const std::vector<UnitMessage>& messages, std::uint8_t infoType,
                                                 bool can) {
  using namespace vehicleinformation;
  VehicleInformationReading reading;
  std::vector<const UnitMessage*> legacyMessages;
  for (const UnitMessage& message : messages) {
    const Bytes& bytes = message.message;
    if (bytes.size() >= 3 && bytes[0] == 0x7F && bytes[1] == 0x09) {
      if (bytes[2] != 0x78 && !reading.refusal) reading.refusal = bytes[2];  // 78: still working
      continue;
    }
    if (bytes.size() < 2 || bytes[0] != kReplyService || bytes[1] != infoType) continue;
    if (can) readCanMessage(message, infoType, reading);
    else legacyMessages.push_back(&message);
  }
  if (!legacyMessages.empty()) readLegacyMessages(legacyMessages, infoType, reading);
  return reading;
}

std::string informationText(const Bytes& item) {
  std::string text;
  for (std::uint8_t byte : item) {
    if (byte == 0) break;
    text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  }
  return text;
}

std::string informationHex(const Bytes& item) {
  std::string text;
  char pair[4];
  for (std::uint8_t byte : item) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  return text;
}

std::vector<std::uint8_t> supportedInfoTypes(const Bytes& bitmap) {
  SupportBitmap listed = listedInBitmap(bitmap, kInfoTypeSupported);
  // Info types end at 0x20 and beyond it; the last bit is one like the others.
  if (listed.moreGroups) listed.listed.push_back(0x20);
  return listed.listed;
}

std::string ecuNameText(const Bytes& item) {
  std::string acronym = informationText(Bytes(item.begin(), item.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(item.size(), 4))));
  std::string rest = item.size() > 5 ? informationText(Bytes(item.begin() + 5, item.end())) : "";
  if (rest.empty()) return acronym;
  return acronym + "-" + rest;
}
