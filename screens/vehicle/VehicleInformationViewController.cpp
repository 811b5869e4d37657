#include "screens/vehicle/VehicleInformationViewController.h"

#include <QDate>
#include <iterator>

#include "platform/VisibleText.h"
#include "platform/qt/Translations.h"
#include "sensors/UnitMessage.h"
#include "sensors/VinDecoding.h"

namespace vehicleinformationscreen {
namespace {

QString carText(const std::string& text) { return QString::fromStdString(visibleText(text)); }

QString checkDigitText(const VinReading& vin) {
  switch (vin.checkDigit) {
    case VinCheckDigit::Valid: return localized("Valid");
    case VinCheckDigit::Invalid:
      return localized("Wrong: %1, the other characters give %2")
          .arg(QChar(vin.vin[8]))
          .arg(QChar(vin.expectedCheckDigit.value_or('?')));
    case VinCheckDigit::NotChecked: break;
  }
  return localized("Not checked (not a North-American VIN)");
}

ReadingSection vinSection(const VehicleIdentity& identity) {
  ReadingSection section{localized("Vehicle Identification Number"), {}};
  if (!identity.vin) {
    section.rows.push_back({localized("VIN"), localized("Not reported by the car")});
    return section;
  }
  VinReading vin = readVin(*identity.vin, QDate::currentDate().year());
  section.rows.push_back({localized("VIN"), carText(vin.vin)});
  if (!vin.problem.empty()) {
    section.rows.push_back({localized("Not a valid VIN"), QString::fromStdString(vin.problem)});
    return section;
  }
  section.rows.push_back({localized("Maker"), vin.maker.empty() ? localized("Not in Drivanta's list") : QString::fromStdString(vin.maker)});
  if (vin.modelYear) section.rows.push_back({localized("Model Year"), QString::number(*vin.modelYear)});
  section.rows.push_back({localized("Check Digit"), checkDigitText(vin)});
  return section;
}

ReadingSection unitSection(const UnitIdentity& unit, std::size_t index) {
  auto address = VehicleIdentity::addressText(unit);
  ReadingSection section{localized("Control Unit %1").arg(QString::fromStdString(address.value_or(std::to_string(index + 1)))), {}};
  if (!unit.name.empty()) section.rows.push_back({localized("ECU Name"), carText(unit.name)});
  for (const auto& id : unit.calibrationIds) section.rows.push_back({localized("Calibration ID"), carText(id)});
  for (const auto& cvn : unit.cvns) section.rows.push_back({localized("CVN"), QString::fromStdString(cvn)});
  return section;
}

}  // namespace
}  // namespace vehicleinformationscreen

VehicleInformationViewController::VehicleInformationViewController(QWidget* parent) : BorrowedScanScreen(parent) {}

void VehicleInformationViewController::viewDidLoad() { setTitle(localized("Vehicle")); }

void VehicleInformationViewController::startRequests(ScanTool& tool) { tool.getVehicleInformation(kInfoTypeSupported); }

std::uint8_t VehicleInformationViewController::infoTypeOut() const {
  return _askedSupported ? kVehicleIdentityInfoTypes[_next] : kInfoTypeSupported;
}

// One service 09 request is out at a time, and the rotation never asks one; a multi-frame
// record need not carry the info type as its PID.
bool VehicleInformationViewController::answers(const ScanToolResponse& record) const {
  return record.mode() == kScanToolModeRequestVehicleInformation;
}

void VehicleInformationViewController::askNext(ScanTool& tool) {
  while (_next < std::size(kVehicleIdentityInfoTypes) && !_identity.wanted(kVehicleIdentityInfoTypes[_next])) ++_next;
  if (_next == std::size(kVehicleIdentityInfoTypes)) return showIdentity();
  tool.getVehicleInformation(kVehicleIdentityInfoTypes[_next]);
}

void VehicleInformationViewController::answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) {
  const std::uint8_t infoType = infoTypeOut();
  VehicleInformationReading reading;
  if (records && !records->empty()) {
    reading = readVehicleInformation(unitMessagesOf(*records), infoType, ScanTool::isCANProtocol(records->front()->protocol()));
  }
  if (!reading.problem.empty()) return fail(localized("The car's answer could not be read."));
  if (!_askedSupported) {
    _askedSupported = true;
    _identity.takeSupported(reading);
  } else {
    _identity.take(infoType, reading);
    ++_next;
  }
  askNext(tool);
}

void VehicleInformationViewController::showIdentity() {
  if (!_identity.vin && _identity.units.empty()) return fail(localized("The car reports no vehicle information."));
  std::vector<ReadingSection> sections{vehicleinformationscreen::vinSection(_identity)};
  for (std::size_t i = 0; i < _identity.units.size(); ++i) {
    sections.push_back(vehicleinformationscreen::unitSection(_identity.units[i], i));
  }
  show(QString(), std::move(sections));
}
