#include "tools/simcar/CarProfile.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/BoundedJson.h"
#include "tools/simcar/PidValues.h"

namespace simcar {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxEcus = 8;
constexpr int kMaxFixedBytes = 4;

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw ProfileError(where + ": " + what); }

void rejectUnknownKeys(const json& object, const std::string& where, std::initializer_list<const char*> known) {
  if (!object.is_object()) fail(where, "must be an object");
  for (const auto& [key, value] : object.items()) {
    bool ok = false;
    for (const char* name : known) ok = ok || key == name;
    if (!ok) fail(where, "unknown key \"" + key + "\"");
  }
}

std::string textAt(const json& value, const std::string& where) {
  if (!value.is_string()) fail(where, "must be a text");
  return value.get<std::string>();
}

std::uint32_t hexNumber(const std::string& text, std::size_t maxDigits, const std::string& where) {
  if (text.empty() || text.size() > maxDigits) fail(where, "\"" + text + "\" is not a hexadecimal number");
  std::uint32_t value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) fail(where, "\"" + text + "\" is not a hexadecimal number");
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::uint8_t pidAt(const std::string& text, const std::string& where) {
  if (text.size() != 2) fail(where, "PID \"" + text + "\" must be two hexadecimal digits");
  return static_cast<std::uint8_t>(hexNumber(text, 2, where));
}

ByteList bytesAt(const std::string& text, const std::string& where) {
  ByteList bytes;
  std::istringstream words(text);
  std::string word;
  while (words >> word) bytes.push_back(static_cast<std::uint8_t>(hexNumber(word, 2, where)));
  return bytes;
}

double numberAt(const json& object, const char* key, double fallback, double low, double high, const std::string& where) {
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  if (!value.is_number()) fail(where + "." + key, "must be a number");
  double number = value.get<double>();
  if (number < low || number > high) fail(where + "." + key, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
  return number;
}

int protocolAt(const json& value) {
  int number = -1;
  if (value.is_number_integer()) number = value.get<int>();
  else if (value.is_string()) number = static_cast<int>(hexNumber(value.get<std::string>(), 1, "protocol"));
  if (number < 1 || number > 12) fail("protocol", "must be an adapter protocol number from 1 to C");
  return number;
}

std::vector<std::uint16_t> codesAt(const json& ecu, const char* key, const std::string& where) {
  std::vector<std::uint16_t> codes;
  if (!ecu.contains(key)) return codes;
  if (!ecu.at(key).is_array()) fail(where + "." + key, "must be a list");
  for (const auto& code : ecu.at(key)) codes.push_back(parseTroubleCode(textAt(code, where + "." + key)));
  return codes;
}

std::uint32_t defaultAddress(BusFamily family, std::size_t index) {
  auto offset = static_cast<std::uint32_t>(index);
  switch (family) {
    case BusFamily::Can11: return 0x7E8 + offset;
    case BusFamily::Can29: return 0x18DAF110 + 8 * offset;
    default: return 0x10 + 8 * offset;
  }
}

std::uint32_t maxAddress(BusFamily family) {
  switch (family) {
    case BusFamily::Can11: return 0x7FF;
    case BusFamily::Can29: return 0x1FFFFFFF;
    default: return 0xFF;
  }
}

std::vector<std::string> textsAt(const json& ecu, const char* key, const std::string& where) {
  std::vector<std::string> texts;
  if (!ecu.contains(key)) return texts;
  if (!ecu.at(key).is_array()) fail(where + "." + key, "must be a list");
  for (const auto& entry : ecu.at(key)) texts.push_back(textAt(entry, where + "." + key));
  return texts;
}

// Only what a unit's service 09 answer can hold: the CAN item count is one byte.
void readVehicleInformationOf(const json& object, const std::string& where, BusFamily family, EcuProfile& ecu) {
  ecu.calibrationIds = textsAt(object, "calibrationIds", where);
  for (const auto& id : ecu.calibrationIds) {
    if (id.empty() || id.size() > 16) fail(where + ".calibrationIds", "each needs 1 to 16 characters");
  }
  for (const auto& text : textsAt(object, "cvns", where)) {
    ByteList cvn = bytesAt(text, where + ".cvns");
    if (cvn.size() != 4) fail(where + ".cvns", "each needs four bytes");
    ecu.cvns.push_back(cvn);
  }
  if (ecu.calibrationIds.size() > 16 || ecu.cvns.size() > 16) fail(where, "at most 16 calibration IDs and CVNs");
  if (object.contains("ecuName")) {
    ecu.ecuName = textAt(object.at("ecuName"), where + ".ecuName");
    auto dash = ecu.ecuName.find('-');
    if (dash == std::string::npos || dash > 4 || ecu.ecuName.size() - dash - 1 > 15) {
      fail(where + ".ecuName", "needs an acronym of up to 4 characters, a dash and a name of up to 15");
    }
  }
  // On CAN "MID TID ID VV VV MM MM XX XX", one test as nine hex bytes; on the older buses
  // "TID CL VV VV LL LL", six.
  const bool can = family == BusFamily::Can11 || family == BusFamily::Can29;
  const std::size_t testBytes = can ? 9 : 6;
  for (const auto& text : textsAt(object, "monitorTests", where)) {
    ByteList test = bytesAt(text, where + ".monitorTests");
    if (test.size() != testBytes || test[0] % 0x20 == 0) {
      fail(where + ".monitorTests", can ? "each needs a MID (not 00, 20 ...) and eight bytes"
                                        : "each needs a TID (not 00, 20 ...) and five bytes on this bus");
    }
    ByteList& tests = ecu.monitorTests[test[0]];
    tests.insert(tests.end(), test.begin() + 1, test.end());
  }
  if (object.contains("incompleteMonitors")) {
    ByteList bits = bytesAt(textAt(object.at("incompleteMonitors"), where + ".incompleteMonitors"), where + ".incompleteMonitors");
    if (bits.size() != 1) fail(where + ".incompleteMonitors", "needs one byte");
    ecu.incompleteMonitors = bits[0];
  }
}

EcuProfile ecuAt(const json& object, std::size_t index, BusFamily family) {
  std::string where = "ecus[" + std::to_string(index) + "]";
  rejectUnknownKeys(object, where, {"name", "address", "pids", "fixed", "storedCodes", "pendingCodes", "permanentCodes",
                                    "calibrationIds", "cvns", "ecuName", "incompleteMonitors", "monitorTests", "dataIdentifiers"});
  EcuProfile ecu;
  ecu.name = object.contains("name") ? textAt(object.at("name"), where + ".name") : "ECU " + std::to_string(index + 1);
  ecu.address = object.contains("address") ? hexNumber(textAt(object.at("address"), where + ".address"), 8, where + ".address")
                                           : defaultAddress(family, index);
  if (ecu.address > maxAddress(family)) fail(where + ".address", "does not fit the bus's header");
  if (!object.contains("pids") || !object.at("pids").is_array()) fail(where + ".pids", "a list of supported PIDs is needed");
  for (const auto& entry : object.at("pids")) {
    std::uint8_t pid = pidAt(textAt(entry, where + ".pids"), where + ".pids");
    if (pid % 0x20 == 0) fail(where + ".pids", "bitmap PIDs (00, 20, 40, ...) follow from the others; leave them out");
    ecu.pids.insert(pid);
  }
  if (object.contains("fixed")) {
    if (!object.at("fixed").is_object()) fail(where + ".fixed", "must be an object of PID: \"hex bytes\"");
    for (const auto& [key, value] : object.at("fixed").items()) {
      std::uint8_t pid = pidAt(key, where + ".fixed");
      ByteList bytes = bytesAt(textAt(value, where + ".fixed." + key), where + ".fixed." + key);
      if (bytes.empty() || bytes.size() > kMaxFixedBytes) fail(where + ".fixed." + key, "needs one to four bytes");
      if (!ecu.pids.count(pid)) fail(where + ".fixed." + key, "PID is not in pids");
      ecu.fixed[pid] = bytes;
    }
  }
  for (std::uint8_t pid : ecu.pids) {
    if (!isModelledPid(pid) && !ecu.fixed.count(pid)) {
      char text[3];
      std::snprintf(text, sizeof text, "%02X", pid);
      fail(where + ".pids", std::string("PID ") + text + " has no modelled value; give its bytes in \"fixed\"");
    }
  }
  if (object.contains("dataIdentifiers")) {
    if (!object.at("dataIdentifiers").is_object()) fail(where + ".dataIdentifiers", "must be an object of identifier: \"hex bytes\"");
    for (const auto& [key, value] : object.at("dataIdentifiers").items()) {
      std::string at = where + ".dataIdentifiers." + key;
      if (key.size() != 4) fail(at, "needs four hex digits");
      ByteList bytes = bytesAt(textAt(value, at), at);
      if (bytes.empty() || bytes.size() > kMaxFixedBytes) fail(at, "needs one to four bytes");
      ecu.dataIdentifiers[static_cast<std::uint16_t>(hexNumber(key, 4, at))] = bytes;
    }
  }
  ecu.storedCodes = codesAt(object, "storedCodes", where);
  ecu.pendingCodes = codesAt(object, "pendingCodes", where);
  ecu.permanentCodes = codesAt(object, "permanentCodes", where);
  readVehicleInformationOf(object, where, family, ecu);
  return ecu;
}

EngineProfile engineAt(const json& object) {
  rejectUnknownKeys(object, "engine", {"idleRpm", "displacementLitres", "ambientC", "warmupSeconds", "cycleSeconds",
                                       "cruiseKmh", "fuelLevelPct", "startAfterSeconds", "distanceSinceClearKm"});
  EngineProfile e;
  e.idleRpm = numberAt(object, "idleRpm", e.idleRpm, 400, 1500, "engine");
  e.displacementLitres = numberAt(object, "displacementLitres", e.displacementLitres, 0.5, 8, "engine");
  e.ambientC = numberAt(object, "ambientC", e.ambientC, -40, 50, "engine");
  e.warmupSeconds = numberAt(object, "warmupSeconds", e.warmupSeconds, 10, 7200, "engine");
  e.cycleSeconds = numberAt(object, "cycleSeconds", e.cycleSeconds, 10, 3600, "engine");
  e.cruiseKmh = numberAt(object, "cruiseKmh", e.cruiseKmh, 10, 180, "engine");
  e.fuelLevelPct = numberAt(object, "fuelLevelPct", e.fuelLevelPct, 0, 100, "engine");
  e.startAfterSeconds = numberAt(object, "startAfterSeconds", e.startAfterSeconds, 0, 3600, "engine");
  e.distanceSinceClearKm = numberAt(object, "distanceSinceClearKm", e.distanceSinceClearKm, 0, 60000, "engine");
  return e;
}

}  // namespace

BusFamily busFamilyOf(int protocolNumber) {
  switch (protocolNumber) {
    case 1:
    case 2: return BusFamily::J1850;
    case 3: return BusFamily::KLine;
    case 4:
    case 5: return BusFamily::Kwp;
    case 7:
    case 9:
    case 10: return BusFamily::Can29;
    default: return BusFamily::Can11;
  }
}

bool isCanProtocol(int protocolNumber) {
  BusFamily family = busFamilyOf(protocolNumber);
  return family == BusFamily::Can11 || family == BusFamily::Can29;
}

std::string protocolDescription(int protocolNumber) {
  static const char* const names[] = {"AUTO",
                                      "SAE J1850 PWM",
                                      "SAE J1850 VPW",
                                      "ISO 9141-2",
                                      "ISO 14230-4 (KWP 5BAUD)",
                                      "ISO 14230-4 (KWP FAST)",
                                      "ISO 15765-4 (CAN 11/500)",
                                      "ISO 15765-4 (CAN 29/500)",
                                      "ISO 15765-4 (CAN 11/250)",
                                      "ISO 15765-4 (CAN 29/250)",
                                      "SAE J1939 (CAN 29/250)",
                                      "USER1 (CAN 11/125)",
                                      "USER2 (CAN 11/50)"};
  return protocolNumber >= 0 && protocolNumber <= 12 ? names[protocolNumber] : "?";
}

std::uint16_t parseTroubleCode(const std::string& text) {
  static const std::string systems = "PCBU";
  if (text.size() != 5) fail("trouble code", "\"" + text + "\" is not like P0133");
  auto system = systems.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  if (system == std::string::npos || text[1] < '0' || text[1] > '3') fail("trouble code", "\"" + text + "\" is not like P0133");
  std::uint32_t rest = hexNumber(text.substr(2), 3, "trouble code " + text);
  return static_cast<std::uint16_t>((system << 14) | (static_cast<std::uint32_t>(text[1] - '0') << 12) | rest);
}

std::string troubleCodeText(std::uint16_t code) {
  static const char systems[] = "PCBU";
  char text[6];
  std::snprintf(text, sizeof text, "%c%u%03X", systems[code >> 14], (code >> 12) & 0x3u, code & 0xFFFu);
  return text;
}

CarProfile parseCarProfile(const std::string& jsonText) {
  std::string refusal;
  auto parsed = parseBoundedJson(jsonText, JsonBounds{1 << 20}, refusal);
  if (!parsed) throw ProfileError("not valid JSON: " + refusal);
  json root = std::move(*parsed);
  rejectUnknownKeys(root, "profile", {"name", "protocol", "vin", "canPadding", "engine", "ecus"});
  CarProfile car;
  car.name = root.contains("name") ? textAt(root.at("name"), "name") : "simulated car";
  if (root.contains("protocol")) car.protocol = protocolAt(root.at("protocol"));
  if (root.contains("vin")) {
    std::string vin = textAt(root.at("vin"), "vin");
    bool printable = true;
    for (char c : vin) printable = printable && std::isalnum(static_cast<unsigned char>(c));
    if (vin.size() != 17 || !printable) fail("vin", "must be 17 letters and digits");
    car.vin = vin;
  }
  if (root.contains("canPadding")) car.canPadding = static_cast<std::uint8_t>(hexNumber(textAt(root.at("canPadding"), "canPadding"), 2, "canPadding"));
  if (root.contains("engine")) car.engine = engineAt(root.at("engine"));
  if (!root.contains("ecus") || !root.at("ecus").is_array() || root.at("ecus").empty() || root.at("ecus").size() > kMaxEcus)
    fail("ecus", "a list of one to eight control units is needed");
  BusFamily family = busFamilyOf(car.protocol);
  for (std::size_t i = 0; i < root.at("ecus").size(); ++i) {
    EcuProfile ecu = ecuAt(root.at("ecus").at(i), i, family);
    for (const auto& other : car.ecus)
      if (other.address == ecu.address) fail("ecus[" + std::to_string(i) + "].address", "used twice");
    car.ecus.push_back(std::move(ecu));
  }
  return car;
}

CarProfile loadCarProfile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ProfileError(file.string() + ": cannot be read");
  std::string text;
  text.resize(kMaxProfileBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxProfileBytes) throw ProfileError(file.string() + ": larger than 64 KiB");
  try {
    return parseCarProfile(text);
  } catch (const ProfileError& e) {
    throw ProfileError(file.string() + ": " + e.what());
  }
}

}  // namespace simcar
