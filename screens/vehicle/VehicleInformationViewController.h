// The car's identity, read through the dashboard's running scan: the VIN with the maker and
// model year it names and its check digit, and per control unit its name, calibration IDs
// and calibration verification numbers (service 09).
#pragma once

#include <cstddef>

#include "screens/vehicle/BorrowedScanScreen.h"
#include "sensors/VehicleIdentity.h"

class VehicleInformationViewController : public BorrowedScanScreen {
  Q_OBJECT

 public:
  explicit VehicleInformationViewController(QWidget* parent = nullptr);

  void viewDidLoad() override;

 protected:
  void startRequests(ScanTool& tool) override;
  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override;
  bool answers(const ScanToolResponse& record) const override;
  std::uint8_t serviceAsked() const override { return kScanToolModeRequestVehicleInformation; }

 private:
  void askNext(ScanTool& tool);
  std::uint8_t infoTypeOut() const;
  void showIdentity();

  bool _askedSupported = false;
  std::size_t _next = 0;  // into kVehicleIdentityInfoTypes
  VehicleIdentity _identity;
};
