// One measurement full-screen: name, value and unit in large type, the bar gauge, the
// graph of recent values, the battery voltage, the check-engine lamp and the fuel system.
// While shown it narrows the running scan to what it draws; the dashboard restores it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QRect>

#include "scantool/ScanTool.h"
#include "screens/kit/Screen.h"
#include "screens/live/LoggingScanToolDelegate.h"
#include "screens/live/ScanLinkWatch.h"

class CarObject;
class ImageLayer;
class Label;
class RealTimeGauge;
class RealTimeLineGraph;
class Sensor;

class RealTimeGaugeViewController : public Screen, public LoggingScanToolDelegate {
  Q_OBJECT

 public:
  explicit RealTimeGaugeViewController(QWidget* parent = nullptr);
  ~RealTimeGaugeViewController() override;

  void setSensor(std::shared_ptr<Sensor> sensor) { _sensor = std::move(sensor); }
  const std::shared_ptr<Sensor>& sensor() const { return _sensor; }
  void setCar(std::shared_ptr<CarObject> car) { _car = std::move(car); }
  void setScanTool(std::shared_ptr<ScanTool> tool) { _scanTool = std::move(tool); }
  void setUseMeasurement2(bool use) { _useMeasurement2 = use; }

  void updateDisplayWithResponse(const ScanToolResponsePtr& response);
  // The car refused the shown parameter or the adapter does not know it.
  void showUnavailable();

  RealTimeGauge* gaugeView() const { return _gaugeView; }
  RealTimeLineGraph* lineGraphView() const { return _lineGraphView; }
  Label* sensorNameLabel() const { return _sensorNameLabel; }
  Label* sensorValueLabel() const { return _sensorValueLabel; }
  Label* sensorUnitsLabel() const { return _sensorUnitsLabel; }
  Label* batteryVoltageLabel() const { return _batteryVoltageLabel; }
  Label* fuelSystemLabel() const { return _fuelSystemLabel; }
  bool milActivated() const { return _milActivated; }
  QString milImageName() const;
  // How often the lamp image has been changed.
  int milImageChanges() const { return _milImageChanges; }
  // Wider than tall and at least 640 points: the graph stands beside the value.
  bool showsGraphBeside() const;

  // Screen.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ScanToolDelegate: the other events are only logged.
  void scanToolDidDisconnect(ScanTool& tool) override;
  void scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) override;
  void scanToolDidReceiveVoltage(ScanTool& tool, const std::string& voltage) override;
  void scanToolDidReceiveNonDataReply(ScanTool& tool, const ScanToolCommandPtr& command,
                                      const std::string& reply) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void checkMILActive(const Sensor& sensor);
  void layoutViews();
  void showInLiveColours();

  std::shared_ptr<Sensor> _sensor;
  std::shared_ptr<CarObject> _car;
  std::shared_ptr<ScanTool> _scanTool;
  std::shared_ptr<ScanLinkWatch> _delegateHandle;
  bool _useMeasurement2 = false;
  bool _useMetric = true;
  bool _milActivated = false;
  int _milImageChanges = 0;
  RealTimeGauge* _gaugeView = nullptr;
  RealTimeLineGraph* _lineGraphView = nullptr;
  Label* _sensorNameLabel = nullptr;
  Label* _sensorValueLabel = nullptr;
  Label* _sensorUnitsLabel = nullptr;
  Label* _batteryVoltageLabel = nullptr;
  Label* _milLabel = nullptr;
  Label* _fuelSystemLabel = nullptr;
  Label* _fuelSystemCaption = nullptr;
  ImageLayer* _milActiveImageView = nullptr;
  ImageLayer* _batteryImageView = nullptr;
  std::vector<QRect> _tiles;  // as laid out
};
