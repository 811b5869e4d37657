// drivanta-cli info: the car's identity: its VIN (checked, with the maker and model year it
// names), and each control unit's calibration IDs, verification numbers and name.
#include <cstdio>
#include <ctime>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/VisibleText.h"
#include "scantool/NegativeResponse.h"
#include "sensors/UnitMessage.h"
#include "sensors/VehicleIdentity.h"
#include "sensors/VehicleInformation.h"
#include "sensors/VinDecoding.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServiceRequestReader.h"

namespace {

struct InfoRequest {
  std::uint8_t infoType;
  const char* name;  // for failures: "the VIN request"
};

constexpr InfoRequest kInfoRequests[] = {
    {kInfoTypeVin, "the VIN request"},
    {kInfoTypeCalibrationIds, "the calibration ID request"},
    {kInfoTypeCalibrationVerificationNumbers, "the CVN request"},
    {kInfoTypeEcuName, "the ECU name request"},
};

int thisYear() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

class InformationReader : public cli::ServiceRequestReader {
 public:
  using ServiceRequestReader::ServiceRequestReader;

 private:
  void start(ScanTool& tool) override { askSupported(tool); }

  void askSupported(ScanTool& tool) {
    ask(tool, "the supported-information request", [](ScanTool& t) { t.getVehicleInformation(kInfoTypeSupported); });
  }

  void askNext(ScanTool& tool) {
    while (_next < std::size(kInfoRequests) && !_identity.wanted(kInfoRequests[_next].infoType)) ++_next;
    if (_next == std::size(kInfoRequests)) {
      print();
      return done();
    }
    const InfoRequest& request = kInfoRequests[_next];
    ask(tool, request.name, [&request](ScanTool& t) { t.getVehicleInformation(request.infoType); });
  }

  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override {
    bool supportedStep = !_askedSupported;
    std::uint8_t infoType = supportedStep ? kInfoTypeSupported : kInfoRequests[_next].infoType;
    VehicleInformationReading reading;
    if (records && !records->empty()) {
      reading = readVehicleInformation(unitMessagesOf(*records), infoType, ScanTool::isCANProtocol(records->front()->protocol()));
    }
    if (!reading.problem.empty()) return stop("the car's answer to " + request() + " could not be read: " + reading.problem);
    if (supportedStep) {
      _askedSupported = true;
      _identity.takeSupported(reading);
      return askNext(tool);
    }
    _identity.take(infoType, reading);
    ++_next;
    askNext(tool);
  }

  static const char* checkDigitText(VinCheckDigit check) {
    switch (check) {
      case VinCheckDigit::Valid: return "valid";
      case VinCheckDigit::Invalid: return "wrong";
      case VinCheckDigit::NotChecked: break;
    }
    return "not checked";
  }

  void print() {
    std::optional<VinReading> vin;
    if (_identity.vin) vin = readVin(*_identity.vin, thisYear());
    if (json()) return printJson(vin);
    const std::vector<UnitIdentity>& units = _identity.units;
    if (!vin && units.empty()) {
      std::printf("The car reports no vehicle information.\n");
      return;
    }
    if (!vin) {
      std::string refusal;
      if (_identity.vinRefusal) refusal = negativeResponseText({kScanToolModeRequestVehicleInformation, *_identity.vinRefusal});
      std::printf("VIN: not reported%s\n", refusal.empty() ? "" : (" (" + refusal + ")").c_str());
    } else if (!vin->problem.empty()) {
      std::printf("VIN: %s (not a valid VIN: %s)\n", visibleText(vin->vin).c_str(), vin->problem.c_str());
    } else {
      std::printf("VIN: %s\n", vin->vin.c_str());
      std::printf("  maker: %s\n", vin->maker.empty() ? "not in Drivanta's list" : vin->maker.c_str());
      if (vin->modelYear) std::printf("  model year: %d\n", *vin->modelYear);
      if (vin->checkDigit == VinCheckDigit::Valid) std::printf("  check digit: valid\n");
      if (vin->checkDigit == VinCheckDigit::NotChecked) std::printf("  check digit: not checked (not a North-American VIN)\n");
      if (vin->checkDigit == VinCheckDigit::Invalid) {
        std::printf("  check digit: wrong (%c; the other characters give %c)\n", vin->vin[8], *vin->expectedCheckDigit);
      }
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      const UnitIdentity& unit = units[i];
      std::printf("Control unit %s%s\n", VehicleIdentity::addressText(unit).value_or(std::to_string(i + 1)).c_str(),
                  unit.name.empty() ? "" : (" (" + visibleText(unit.name) + ")").c_str());
      for (const auto& id : unit.calibrationIds) std::printf("  calibration ID: %s\n", visibleText(id).c_str());
      for (const auto& cvn : unit.cvns) std::printf("  CVN: %s\n", cvn.c_str());
    }
    std::fflush(stdout);
  }

  // {"vin":{"text":...,"problem":null,"maker":...,"modelYear":...,"checkDigit":"valid"},
  //  "units":[{"address":"7E8" or null,"name":...,"calibrationIds":[...],"cvns":[...]}]}
  void printJson(const std::optional<VinReading>& vin) {
    nlohmann::ordered_json vinObject = nullptr;
    if (vin) {
      vinObject = {{"text", vin->vin},
                   {"problem", vin->problem.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(vin->problem)},
                   {"maker", vin->maker.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(vin->maker)},
                   {"modelYear", vin->modelYear ? nlohmann::ordered_json(*vin->modelYear) : nlohmann::ordered_json(nullptr)},
                   {"checkDigit", checkDigitText(vin->checkDigit)}};
      if (vin->expectedCheckDigit) vinObject["expectedCheckDigit"] = std::string(1, *vin->expectedCheckDigit);
    }
    nlohmann::ordered_json units = nlohmann::ordered_json::array();
    for (const UnitIdentity& unit : _identity.units) {
      auto address = VehicleIdentity::addressText(unit);
      units.push_back({{"address", address ? nlohmann::ordered_json(*address) : nlohmann::ordered_json(nullptr)},
                       {"name", unit.name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(unit.name)},
                       {"calibrationIds", unit.calibrationIds},
                       {"cvns", unit.cvns}});
    }
    std::printf("%s\n", cli::jsonText({{"vin", vinObject}, {"units", units}}).c_str());
    std::fflush(stdout);
  }

  bool _askedSupported = false;
  std::size_t _next = 0;
  VehicleIdentity _identity;
};

int runInfoCommand(const std::vector<std::string>& argv) {
  return cli::runServiceRequests<InformationReader>(argv);
}

DRIVANTA_CLI_COMMAND(g_info, "info",
                     std::string("info ") + cli::kScanTargetUsage + " [--device elm327|kestrix|golink] [--json] [--fast]",
                     runInfoCommand);

}  // namespace
