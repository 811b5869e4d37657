// Whether the car is ready for an emissions inspection, read through the dashboard's running
// scan: the verdict at the top, then each on-board monitor since the codes were cleared
// (PID 01 01) with this drive cycle's state beside it (PID 01 41, where the car reports it).
#pragma once

#include <optional>
#include <vector>

#include "screens/vehicle/BorrowedScanScreen.h"
#include "sensors/Readiness.h"

class InspectionReadinessViewController : public BorrowedScanScreen {
  Q_OBJECT

 public:
  explicit InspectionReadinessViewController(QWidget* parent = nullptr);

  void viewDidLoad() override;

 protected:
  void startRequests(ScanTool& tool) override;
  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override;
  bool answers(const ScanToolResponse& record) const override;
  std::uint8_t serviceAsked() const override { return kScanToolModeRequestCurrentPowertrainDiagnosticData; }

 private:
  std::uint8_t pidOut() const;
  void showReadiness();

  std::optional<Readiness> _sinceClear;
  std::optional<std::vector<MonitorStatus>> _thisDriveCycle;
};
