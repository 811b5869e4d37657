// The car dashboard: owns the scan tool for the visit, lists every supported parameter as
// a live row (in columns where the screen is wide), and keeps the header with the lamp, fuel
// economy and battery pinned above the rows. Opens the
// trouble codes (check-engine button), the gauge (a row), and below the parameters the
// vehicle information and inspection readiness (a section of their own); all borrow the
// running scan.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>

#include "scantool/ScanTool.h"
#include "scantool/ScanToolConnection.h"
#include "screens/dashboard/CheckEngineLamp.h"
#include "screens/dashboard/DashboardHeaderView.h"
#include "screens/dashboard/DashboardRows.h"
#include "sensors/CustomParametersSensors.h"
#include "screens/dashboard/FuelEconomy.h"
#include "screens/kit/TableScreen.h"
#include "screens/live/LoggingScanToolDelegate.h"
#include "screens/live/ScanLinkWatch.h"

class CarObject;
class LoadingCell;
class Sensor;

class CarDashboardViewController : public TableScreen, public LoggingScanToolDelegate, public DashboardHeaderViewDelegate {
  Q_OBJECT

 public:
  using ScanToolMaker = std::function<std::shared_ptr<ScanTool>()>;

  // No car: a Quick Scan, whose replies are shown but not recorded.
  explicit CarDashboardViewController(std::shared_ptr<CarObject> car = nullptr, QWidget* parent = nullptr);
  ~CarDashboardViewController() override;

  void setCar(std::shared_ptr<CarObject> car) { _car = std::move(car); }
  const std::shared_ptr<CarObject>& car() const { return _car; }
  // The tool made on the first appearance; an ELM327 unless tests make another.
  void setScanToolMaker(ScanToolMaker maker) { _scanToolMaker = std::move(maker); }
  const std::shared_ptr<ScanTool>& scanTool() const { return _scanTool; }

  bool initializingScanTool() const { return _initializingScanTool; }
  const DashboardRows& rows() const { return _rows; }
  DashboardHeaderView* headerView();
  LoadingCell* loadingCell();
  const CheckEngineLamp& checkEngineLamp() const { return _lamp; }
  // The "N Trouble Codes Found" count: every unit's codes, each once.
  unsigned troubleCodeCount() const;
  const FuelEconomy& fuelEconomy() const { return _fuelEconomy; }

  // The section below the parameters: "Vehicle", "Inspection Readiness", "Monitor Tests".
  static constexpr int kReadingsSection = 1;
  enum ReadingsRow { kVehicleRow, kInspectionReadinessRow, kMonitorTestsRow, kReadingsRowCount };
  void showVehicleInformation();
  void showInspectionReadiness();
  void showMonitorTests();

  void pushRealTimeGaugeViewForSensor(const std::shared_ptr<Sensor>& sensor, bool useMeasurement2);
  void showTroubleCodeDisplay() override;
  void resetInstantMPG() override;

  // Screen.
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // TableSource.
  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  qreal heightForRow(TableView& table, IndexPath path) override;
  bool willSelectRow(TableView& table, IndexPath path) override;
  void didSelectRow(TableView& table, IndexPath path) override;

  // ScanToolDelegate.
  void scanDidStart(ScanTool& tool) override;
  void scanDidCancel(ScanTool& tool) override;
  void scanToolWillSleep(ScanTool& tool) override;
  void scanToolDidConnect(ScanTool& tool) override;
  void scanToolDidDisconnect(ScanTool& tool) override;
  void scanToolDidInitialize(ScanTool& tool) override;
  void scanToolDidFailToInitialize(ScanTool& tool) override;
  void scanToolDidReceiveNonDataReply(ScanTool& tool, const ScanToolCommandPtr& command,
                                      const std::string& reply) override;
  void scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) override;
  bool showsLatestRepliesOnly() const override { return true; }
  void scanToolDidReceiveEveryResponse(ScanTool& tool, const ScanToolResponseList& responses) override;
  void scanToolDidReceiveVoltage(ScanTool& tool, const std::string& voltage) override;
  void scanToolDidReceiveError(ScanTool& tool, const std::optional<PlatformError>& error) override;

 protected:
  // The header pinned at the top, the rows below it.
  void resizeEvent(QResizeEvent* event) override;
  // The night look's dark ground between and below the rows.
  void paintEvent(QPaintEvent* event) override;

 private:
  void setInitializing(bool initializing);
  void startScanning();
  void retryScan();
  void reportScanFailure(const QString& message);
  void clearRows();
  void observeTroubleCodesCleared(bool observe);
  void troubleCodesCleared();
  void sensorReplyReceived(const ScanToolResponsePtr& response);
  void parameterUnavailable(std::uint32_t pid);
  // The user's custom parameters, asked for when the tool's driver can.
  void loadCustomParameters(ScanTool& tool);
  void customRepliesReceived(const ScanToolResponseList& replies);
  void checkMILActive(const Sensor& sensor);
  void updateMPG(const Sensor& sensor);
  void showLampState();
  TableCell* readingsCell(int row);
  bool borrowedByAnotherScreen() const { return _viewingTroubleCodes || _viewingGauge || _viewingReadings; }
  // A plain row in the day's or the night's colours.
  static void paintInLiveColours(TableCell* cell);
  TableCell* overviewCell(const std::string& key, const SensorTableViewDescriptor& row);
  void redrawRows(const std::vector<std::string>& keys);
  // Fast mode: the PIDs of the rows in view and of the header, polled first.
  std::vector<int> pidsOnScreen() const;
  void pollPidsOnScreenFirst();

  std::shared_ptr<CarObject> _car;
  ScanToolMaker _scanToolMaker;
  std::shared_ptr<ScanTool> _scanTool;
  std::shared_ptr<ScanLinkWatch> _delegateHandle;
  bool _initializingScanTool = false;
  QPointer<DashboardHeaderView> _dashboardHeaderView;
  QPointer<LoadingCell> _loadingCell;
  DashboardRows _rows;
  CustomParameterSensors _customSensors;  // their rows come after the standard ones
  std::map<std::string, QPointer<TableCell>> _cells;  // kept per row key
  CheckEngineLamp _lamp;
  FuelEconomy _fuelEconomy;
  bool _viewingTroubleCodes = false;
  bool _viewingGauge = false;
  bool _viewingReadings = false;  // the vehicle information or the readiness
  bool _sleepMessageReceived = false;
  unsigned _unitsTroubleCodeCount = 0;
  ScanToolConnection _connection;     // the adapter this attempt reaches for
  bool _adapterConnected = false;     // the adapter answered this attempt
  bool _scanFailureReported = false;  // one alert per attempt
  std::set<std::uint32_t> _unavailablePIDs;  // refused or unknown until a reply comes
  int _troubleCodesClearedObserver = 0;
};
