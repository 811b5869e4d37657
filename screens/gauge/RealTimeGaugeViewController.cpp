#include "screens/gauge/RealTimeGaugeViewController.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <exception>

#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/DisplayIdleTimer.h"
#include "platform/qt/Translations.h"
#include "scantool/NegativeResponse.h"
#include "screens/gauge/RealTimeGauge.h"
#include "screens/gauge/RealTimeLineGraph.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageLayer.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/live/NightMode.h"
#include "screens/live/NightPalette.h"
#include "screens/live/ScannerDisconnectedAlert.h"
#include "sensors/Sensor.h"
#include "sensors/SensorMeasurement.h"
#include "storage/CarObject.h"
#include "storage/RecordedReplies.h"

namespace {

const QString kLampOn = QStringLiteral("EngineStylized-ON.png");

QString qText(const std::string& text) { return QString::fromStdString(text); }

// The three status tiles: battery, lamp, fuel system.
constexpr int kTileHeight = 84;
constexpr int kTileWidth = 96;
constexpr int kSide = 10;
// Where the tiles start: under the graph in the phone's layout, right under the gauge when
// the graph stands beside.
constexpr int kTileTopUnderGraph = 346;
constexpr int kTileTopUnderGauge = 174;
// Beside the graph: the name, value, gauge and tiles stacked, from the name's top to the tiles' bottom.
constexpr int kStackHeight = kTileTopUnderGauge + kTileHeight - 8;
// Wide: the stack's column at least as wide as the three tiles with room between them.
constexpr int kStackMinimumWidth = 300;

}  // namespace

bool RealTimeGaugeViewController::showsGraphBeside() const { return width() > height() && width() >= 640; }

RealTimeGaugeViewController::RealTimeGaugeViewController(QWidget* parent)
    : Screen(parent), _delegateHandle(std::make_shared<ScanLinkWatch>(this, [this](ScanTool& tool) { scanToolDidDisconnect(tool); })) {}

RealTimeGaugeViewController::~RealTimeGaugeViewController() {
  if (_scanTool && _scanTool->delegate() == _delegateHandle) _scanTool->setDelegate(nullptr);
}

void RealTimeGaugeViewController::viewDidLoad() {
  _sensorNameLabel = new Label(QString(), boldSystemFont(18), Qt::black, this);
  _sensorNameLabel->setAlignment(Qt::AlignCenter);
  _sensorValueLabel = new Label(QString(), boldSystemFont(52), Qt::black, this);
  _sensorValueLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  _sensorValueLabel->setMinimumFontSize(20);  // a long text shrinks before it is cut
  _sensorUnitsLabel = new Label(QString(), boldSystemFont(22), Qt::black, this);
  _sensorUnitsLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  _sensorUnitsLabel->setElideMode(Qt::ElideRight);

  _gaugeView = new RealTimeGauge(this);
  _lineGraphView = new RealTimeLineGraph(this);

  _batteryImageView = new ImageLayer(QStringLiteral("GaugeBattery.png"), this);
  _batteryVoltageLabel = new Label(QStringLiteral("--"), boldSystemFont(20), Qt::black, this);
  _batteryVoltageLabel->setAlignment(Qt::AlignCenter);
  _milActiveImageView = new ImageLayer(livePalette(false).lampOffImage, this);
  _milLabel = new Label(localized("Check Engine"), boldSystemFont(13), Qt::black, this);
  _milLabel->setAlignment(Qt::AlignCenter);
  _milLabel->setWordWrap(true);
  _fuelSystemCaption = new Label(localized("Fuel System"), boldSystemFont(13), Qt::black, this);
  _fuelSystemCaption->setAlignment(Qt::AlignCenter);
  _fuelSystemLabel = new Label(QStringLiteral("--"), boldSystemFont(14), Qt::black, this);
  _fuelSystemLabel->setAlignment(Qt::AlignCenter);
  _fuelSystemLabel->setWordWrap(true);
  showInLiveColours();
  connect(&NightMode::instance(), &NightMode::changed, this, &RealTimeGaugeViewController::showInLiveColours);
  layoutViews();
}

void RealTimeGaugeViewController::showInLiveColours() {
  const bool night = NightMode::instance().isNight();
  const LivePalette& palette = livePalette(night);
  for (Label* caption : {_sensorNameLabel, _batteryVoltageLabel, _milLabel, _fuelSystemCaption}) {
    caption->setTextColor(palette.captionText);
  }
  _sensorValueLabel->setTextColor(palette.text);
  _fuelSystemLabel->setTextColor(palette.text);
  _sensorUnitsLabel->setTextColor(night ? palette.secondaryText : QColor(Qt::darkGray));
  _gaugeView->setNight(night);
  _milActiveImageView->setImage(milImageName());
  update();
}

void RealTimeGaugeViewController::resizeEvent(QResizeEvent*) {
  if (isViewLoaded()) layoutViews();
}

// Large type for reading at arm's length: the value fills the top, the gauge and the graph
// span the width, and the three status tiles share the bottom. A wide screen puts the graph
// beside that column, as high as the screen, with the tiles under the gauge and the column's
// stack centred beside the graph.
void RealTimeGaugeViewController::layoutViews() {
  const bool beside = showsGraphBeside();
  const int inner = width() - 2 * kSide;
  const int column = beside ? std::max(kStackMinimumWidth, inner * 2 / 5) : inner;
  const int top = beside ? std::max(0, (height() - kStackHeight) / 2 - 8) : 0;
  _sensorNameLabel->setGeometry(kSide, top + 8, column, 26);
  _sensorValueLabel->setGeometry(kSide, top + 36, column * 62 / 100, 64);
  _sensorUnitsLabel->setGeometry(kSide + column * 62 / 100 + 8, top + 36, column * 38 / 100 - 8, 56);
  _gaugeView->setGeometry(kSide, top + 108, column, 56);
  if (beside) {
    const int left = 2 * kSide + column;
    _lineGraphView->setGeometry(left, kSide, width() - left - kSide, height() - 2 * kSide);
  } else {
    _lineGraphView->setGeometry(kSide, 174, column, 162);
  }

  const int tileTop = top + (beside ? kTileTopUnderGauge : kTileTopUnderGraph);
  const int gap = (column - 3 * kTileWidth) / 2;
  _tiles.clear();
  for (int tile = 0; tile < 3; ++tile) _tiles.push_back(QRect(kSide + tile * (kTileWidth + gap), tileTop, kTileWidth, kTileHeight));
  const QRect battery = _tiles[0], lamp = _tiles[1], fuel = _tiles[2];
  _batteryImageView->setGeometry(battery.left() + (kTileWidth - 40) / 2, tileTop + 6, 40, 40);
  _batteryVoltageLabel->setGeometry(battery.left(), tileTop + 50, kTileWidth, 28);
  _milActiveImageView->setGeometry(lamp.left() + (kTileWidth - 44) / 2, tileTop + 2, 44, 44);
  _milLabel->setGeometry(lamp.left(), tileTop + 46, kTileWidth, 36);
  _fuelSystemCaption->setGeometry(fuel.left(), tileTop + 4, kTileWidth, 20);
  _fuelSystemLabel->setGeometry(fuel.left() + 2, tileTop + 24, kTileWidth - 4, kTileHeight - 28);
}

void RealTimeGaugeViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const LivePalette& palette = livePalette(NightMode::instance().isNight());
  painter.fillRect(rect(), palette.panel);
  painter.setPen(QPen(palette.tileOutline, 1));
  painter.setBrush(palette.tile);
  for (const QRect& tile : _tiles) painter.drawRoundedRect(QRectF(tile), 10, 10);
}

void RealTimeGaugeViewController::viewWillAppear(bool) {
  DisplayIdleTimer::setDisabled(true);
  if (!_sensor || !_scanTool) return;
  std::vector<int> targets{static_cast<int>(_sensor->pid()), 0x01};
  if (_scanTool->isService01PIDSupported(0x03)) targets.push_back(0x03);
  _scanTool->setSensorScanTargets(targets);
  _scanTool->setDelegate(_delegateHandle);
  _delegateHandle->arm(*_scanTool);  // the scan it borrows is initialised

  _useMetric = SettingsManager::defaultManager().useMetric();
  SensorMeasurement measurement(*_sensor, _useMeasurement2, _useMetric);
  _sensorNameLabel->setText(qText(measurement.name()));
  _sensorValueLabel->clear();
  _sensorUnitsLabel->clear();

  _lineGraphView->setSensor(_sensor);
  _lineGraphView->setProtocolString(qText(ScanTool::stringForProtocol(_scanTool->scanToolProtocol())));
  _lineGraphView->setUseMetric(_useMetric);
  _lineGraphView->setUseMeasurement2(_useMeasurement2);
  _gaugeView->setMinRange(measurement.minValue());
  _gaugeView->setMaxRange(measurement.maxValue());
}

void RealTimeGaugeViewController::viewWillDisappear(bool) {
  if (_scanTool) _scanTool->setDelegate(nullptr);
  DisplayIdleTimer::setDisabled(false);
}

void RealTimeGaugeViewController::updateDisplayWithResponse(const ScanToolResponsePtr& response) {
  if (!response || !_sensor) return;
  _useMetric = SettingsManager::defaultManager().useMetric();
  _sensor->setCurrentResponse(response);
  SensorMeasurement measurement(*_sensor, _useMeasurement2, _useMetric);
  _sensorValueLabel->setText(measurement.hasReply() ? qText(measurement.valueText()) : localized("Loading..."));
  _sensorUnitsLabel->setText(qText(measurement.unitText().value_or("")));

  if (response->pid() == 0x03) {
    std::unique_ptr<Sensor> fuelSystem = Sensor::sensorForPID(0x03);
    fuelSystem->setCurrentResponse(response);
    _fuelSystemLabel->setText(qText(fuelSystem->valueStringForMeasurement1(_useMetric)));
  } else if (response->pid() == 0x01) {
    std::unique_ptr<Sensor> status = Sensor::sensorForPID(0x01);
    status->setCurrentResponse(response);
    checkMILActive(*status);
  }
  _lineGraphView->setUseMetric(_useMetric);
  _lineGraphView->update();
  _gaugeView->setCurrentValue(measurement.value());
}

void RealTimeGaugeViewController::checkMILActive(const Sensor& sensor) {
  if (sensor.pid() != 0x01) return;
  bool on = sensor.isMILActive() && sensor.troubleCodeCount() > 0;
  if (on == _milActivated) return;
  _milActivated = on;
  _milActiveImageView->setImage(milImageName());
  ++_milImageChanges;
}

QString RealTimeGaugeViewController::milImageName() const {
  return _milActivated ? kLampOn : livePalette(NightMode::instance().isNight()).lampOffImage;
}

// Scan tool events ---------------------------------------------------------------------------

void RealTimeGaugeViewController::scanToolDidReceiveResponse(ScanTool&,
                                                             const std::optional<ScanToolResponseList>& responses) {
  LOG_INFO("DID RECEIVE RESPONSE");
  if (!responses || responses->empty()) return;
  try {
    recordResponsesForCar(*responses, _car);
    if (auto refusal = refusalOfService(*responses, kScanToolModeRequestCurrentPowertrainDiagnosticData)) {
      // The driver gives a refusal the PID it answers.
      for (const ScanToolResponsePtr& reply : *responses) {
        if (reply && _sensor && reply->pid() == _sensor->pid() &&
            negativeResponseOf(*reply)) {
          showUnavailable();
        }
      }
    }
    // A unit's "still working" (7F .. 78) may come before its real reply.
    const ScanToolResponsePtr response = firstReplyWithData(*responses);
    if (!response) {
      LOG_ERROR("nil response (NO DATA)");
      return;
    }
    LOG_DEBUG("Response mode: $%02x **pid: $%02x", response->mode(), response->pid());
    if (response->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData) {
      updateDisplayWithResponse(response);
    } else {
      LOG_ERROR("received non kScanToolModeRequestCurrentPowertrainDiagnosticData response");
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void RealTimeGaugeViewController::scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr& command,
                                                                 const std::string& reply) {
  if (reply == "?" && command && _sensor && command->mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData &&
      command->pid() == _sensor->pid()) {
    showUnavailable();
  }
}

void RealTimeGaugeViewController::showUnavailable() {
  if (_sensor && _sensor->currentResponse()) return;  // a value came after all
  _sensorValueLabel->setText(localized("Not available"));
  _sensorUnitsLabel->clear();
}

void RealTimeGaugeViewController::scanToolDidReceiveVoltage(ScanTool&, const std::string& voltage) {
  LOG_DEBUG("voltage=%s", voltage.c_str());
  _batteryVoltageLabel->setText(qText(voltage));
}

void RealTimeGaugeViewController::scanToolDidDisconnect(ScanTool&) {
  LOG_INFO("SCANTOOL DISCONNECTED");
  showScannerDisconnectedAlert();
  if (NavigationController* navigation = navigationController()) navigation->popToRootScreen(true);
}
