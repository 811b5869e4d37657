// The on-board monitors' test results (service 06), read through the dashboard's running
// scan: a count of the failures at the top, then a section per monitor, the monitors with a
// failed test first, each test's value, limits and whether it passed.
#pragma once

#include <optional>

#include "screens/vehicle/BorrowedScanScreen.h"
#include "sensors/MonitorTestsWalk.h"

class MonitorTestsViewController : public BorrowedScanScreen {
  Q_OBJECT

 public:
  explicit MonitorTestsViewController(QWidget* parent = nullptr);

  void viewDidLoad() override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;

 protected:
  void startRequests(ScanTool& tool) override;
  void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) override;
  bool answers(const ScanToolResponse& record) const override;
  std::uint8_t serviceAsked() const override { return kScanToolModeRequestOnBoardMonitoringTestResults; }

 private:
  void askNext(ScanTool& tool);
  void showResults();

  std::optional<MonitorTestsWalk> _walk;
};
