#include "screens/carentry/VinFromCar.h"

#include <QDate>
#include <QPointer>
#include <QTimer>
#include <utility>

#include "app/ScanToolSettings.h"
#include "platform/qt/Translations.h"
#include "scantool/ScanTool.h"
#include "scantool/WifiScanTool.h"
#include "screens/live/ScanFailureAlert.h"
#include "sensors/UnitMessage.h"
#include "sensors/VehicleInformation.h"

namespace {

QString vinFromCarNoVinText() { return localized("The car did not report its VIN."); }

// The VIN in the answer to 09 02: the first unit's, checked; a failure text otherwise.
VinFromCar::Result vinFromRecords(const std::optional<ScanToolResponseList>& records) {
  if (!records || records->empty()) return {std::nullopt, vinFromCarNoVinText()};
  VehicleInformationReading reading = readVehicleInformation(
      unitMessagesOf(*records), kInfoTypeVin, ScanTool::isCANProtocol(records->front()->protocol()));
  if (!reading.problem.empty() || reading.units.empty() || reading.units.front().items.empty()) {
    return {std::nullopt, vinFromCarNoVinText()};
  }
  VinReading vin = readVin(informationText(reading.units.front().items.front()), QDate::currentDate().year());
  if (!vin.problem.empty()) {
    return {std::nullopt, localized("The car's VIN could not be read: %1.").arg(QString::fromStdString(vin.problem))};
  }
  return {vin, {}};
}

}  // namespace

class VinFromCar::Watch : public ScanToolDelegate {
 public:
  Watch(VinFromCar* owner, ScanToolConnection connection) : _owner(owner), _connection(std::move(connection)) {}

  void scanToolDidConnect(ScanTool&) override { _connected = true; }
  void scanToolDidInitialize(ScanTool& tool) override {
    _asked = true;
    tool.getVehicleInformation(kInfoTypeVin);
  }
  void scanToolDidFailToInitialize(ScanTool&) override {
    end({std::nullopt, _connected ? noCarMessage() : noAdapterMessage(_connection)});
  }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>&) override { noAnswer(); }
  void scanToolDidDisconnect(ScanTool&) override { noAnswer(); }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr&) override {
    if (_asked) end({std::nullopt, vinFromCarNoVinText()});
  }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& records) override {
    if (_asked) end(vinFromRecords(records));
  }

 private:
  void noAnswer() { end({std::nullopt, _asked ? vinFromCarNoVinText() : noAdapterMessage(_connection)}); }
  void end(const Result& result) {
    if (_owner) _owner->finish(result);
  }

  QPointer<VinFromCar> _owner;
  ScanToolConnection _connection;
  bool _connected = false;
  bool _asked = false;
};

VinFromCar::VinFromCar(QObject* parent)
    : QObject(parent), _maker([] { return ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327); }) {}

VinFromCar::~VinFromCar() {
  if (_tool) {
    _tool->setDelegate(nullptr);
    _tool->cancelScan();
  }
}

void VinFromCar::read(Done done) {
  if (_tool) return;
  _done = std::move(done);
  _tool = _maker();
  const ScanToolConnection connection = scanToolConnectionFromSettings();
  _watch = std::make_shared<Watch>(this, connection);
  _tool->setDelegate(_watch);
  if (auto* wifi = dynamic_cast<WifiScanTool*>(_tool.get())) connectScanTool(*wifi, connection);
  _tool->startScan();
}

void VinFromCar::finish(const Result& result) {
  if (!_tool) return;
  _tool->setDelegate(nullptr);
  // The tool is stopped and let go after the callback that told us has returned.
  QTimer::singleShot(0, this, [tool = std::move(_tool)] { tool->cancelScan(); });
  _tool.reset();
  if (Done done = std::exchange(_done, nullptr)) done(result);
}
