// The dashboard row of one parameter: a 130-point cell showing a SensorDisplayCellView.
#pragma once

#include <memory>

#include "screens/dashboard/SensorDisplayCellView.h"
#include "screens/kit/TableCell.h"

class SensorDisplayCell : public TableCell {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 130;

  // Throws std::invalid_argument("sensor") without a sensor.
  explicit SensorDisplayCell(std::shared_ptr<Sensor> sensor, QWidget* parent = nullptr);

  void setSensor(std::shared_ptr<Sensor> sensor) { _view->setSensor(std::move(sensor)); }
  const std::shared_ptr<Sensor>& sensor() const { return _view->sensor(); }
  void setUseMetric(bool metric) { _view->setUseMetric(metric); }
  bool useMetric() const { return _view->useMetric(); }
  void setUseMeasurement2(bool use) { _view->setUseMeasurement2(use); }
  bool useMeasurement2() const { return _view->useMeasurement2(); }
  void setUnavailable(bool unavailable) { _view->setUnavailable(unavailable); }
  void setNight(bool night);
  SensorDisplayCellView* sensorView() const { return _view; }

  void setHighlighted(bool highlighted) override;
  void setEditing(bool editing, EditingStyle style, bool indent) override;

 protected:
  void layoutContent() override;

 private:
  SensorDisplayCellView* _view;
};
