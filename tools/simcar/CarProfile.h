// A simulated car as read from a profile file: bus protocol, control units, trouble codes
// and the engine's character. Shared by every adapter simulator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace simcar {

using ByteList = std::vector<std::uint8_t>;

// A profile that cannot be used; the text says what and where.
class ProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bus families that differ in how replies are framed.
enum class BusFamily { J1850, KLine, Kwp, Can11, Can29 };

// Adapter protocol numbers 1 to C (1 J1850 PWM ... 6 CAN 11/500 ... C user CAN).
BusFamily busFamilyOf(int protocolNumber);
bool isCanProtocol(int protocolNumber);
// Human name of a protocol number, for example "ISO 15765-4 (CAN 11/500)".
std::string protocolDescription(int protocolNumber);

// Two-byte trouble code ("P0133" <-> 0x0133, "U0100" <-> 0xC100).
std::uint16_t parseTroubleCode(const std::string& text);  // throws ProfileError
std::string troubleCodeText(std::uint16_t code);

struct EcuProfile {
  std::string name;
  std::uint32_t address = 0;               // the sender: 0x7E8, 0x18DAF110, 0x10 ...
  std::set<std::uint8_t> pids;             // supported service 01 PIDs (bitmap PIDs excluded)
  std::map<std::uint8_t, ByteList> fixed;  // PIDs answered with constant data
  std::vector<std::uint16_t> storedCodes, pendingCodes, permanentCodes;
  // Vehicle information (service 09): calibration IDs of up to 16 characters, their
  // verification numbers of four bytes, and the unit's name ("ECM-EngineControl").
  std::vector<std::string> calibrationIds;
  std::vector<ByteList> cvns;
  std::string ecuName;
  std::uint8_t incompleteMonitors = 0;  // PID 01 byte D before any clear: the monitors not complete yet
  // Service 06 results: on CAN per MID its tests of eight bytes (TID, unit and scaling ID,
  // value, minimum, maximum); on the older buses per TID its tests of five bytes (limit type
  // and component, value, limit).
  std::map<std::uint8_t, ByteList> monitorTests;
  // Service 22: the maker's data identifiers this unit answers, with constant data.
  std::map<std::uint16_t, ByteList> dataIdentifiers;
};

struct EngineProfile {
  double idleRpm = 780;
  double displacementLitres = 2.0;
  double ambientC = 18;
  double warmupSeconds = 420;     // coolant reaches about 85 degrees after this
  double cycleSeconds = 120;      // one drive cycle: idle, pull away, cruise, stop
  double cruiseKmh = 80;
  double fuelLevelPct = 62;
  double startAfterSeconds = 0;   // engine off (ignition on) until then
  double distanceSinceClearKm = 1234;
};

struct CarProfile {
  std::string name;
  int protocol = 6;                  // adapter protocol number 1..12
  std::optional<std::string> vin;    // 17 characters, answered by service 09 PID 02
  std::uint8_t canPadding = 0x00;    // filler byte of short CAN frames
  EngineProfile engine;
  std::vector<EcuProfile> ecus;
};

// Largest profile file accepted.
inline constexpr std::size_t kMaxProfileBytes = 64 * 1024;

CarProfile parseCarProfile(const std::string& jsonText);             // throws ProfileError
CarProfile loadCarProfile(const std::filesystem::path& file);        // throws ProfileError

}  // namespace simcar
