// Reads the car's VIN (service 09 02) through the adapter the scanner settings name, as the
// dashboard connects, and says in plain words why when it cannot.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "sensors/VinDecoding.h"

class ScanTool;

class VinFromCar : public QObject {
  Q_OBJECT
 public:
  using ScanToolMaker = std::function<std::shared_ptr<ScanTool>()>;
  struct Result {
    std::optional<VinReading> vin;  // a valid VIN, checked and decoded
    QString failure;                // why there is none (already localised)
  };
  using Done = std::function<void(const Result&)>;

  explicit VinFromCar(QObject* parent = nullptr);
  ~VinFromCar() override;

  void setScanToolMaker(ScanToolMaker maker) { _maker = std::move(maker); }
  // Ignored while a read is under way; done runs once, on the main thread.
  void read(Done done);
  bool reading() const { return _tool != nullptr; }

 private:
  class Watch;
  void finish(const Result& result);

  ScanToolMaker _maker;
  std::shared_ptr<ScanTool> _tool;
  std::shared_ptr<Watch> _watch;
  Done _done;
};
