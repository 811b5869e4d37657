#include "screens/troublecodes/FreezeFrameViewController.h"

#include <algorithm>

#include "app/SettingsManager.h"
#include "platform/Log.h"
#include "platform/qt/Translations.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableCell.h"
#include "screens/live/ScannerDisconnectedAlert.h"
#include "sensors/Sensor.h"
#include "sensors/SensorMeasurement.h"
#include "sensors/TroubleCodeReply.h"

namespace {

constexpr std::uint8_t kFreezeFrameZero = 0;

bool isFreezeFrameBitmapPid(std::uint8_t pid) { return pid % 0x20 == 0; }

QString freezeFrameValueText(const SensorMeasurement& measurement) {
  QString text = QString::fromStdString(measurement.valueText());
  if (auto unit = measurement.unitText(); unit && !unit->empty()) text += " " + QString::fromStdString(*unit);
  return text;
}

}  // namespace

FreezeFrameViewController::FreezeFrameViewController(std::shared_ptr<ScanTool> tool, FreezeFrameSource source,
                                                     QWidget* parent)
    : TableScreen(TableStyle::Grouped, parent),
      _scanTool(std::move(tool)),
      _delegateHandle(std::make_shared<ScanLinkWatch>(this, [this](ScanTool& scan) { scanToolDidDisconnect(scan); })),
      _source(std::move(source)) {}

FreezeFrameViewController::~FreezeFrameViewController() {
  tableView()->setSource(nullptr);  // the table outlives this part of the screen
  if (_scanTool && _scanTool->delegate() == _delegateHandle) _scanTool->setDelegate(nullptr);
}

void FreezeFrameViewController::viewDidLoad() {
  setTitle(QString::fromStdString(_source.code));
  tableView()->setBackgroundColor(Qt::transparent);
  _statusLabel = new Label(QString(), boldSystemFont(17), unitColor(0.2, 0.2, 0.2), tableView());
  _statusLabel->setAlignment(Qt::AlignCenter);
  _statusLabel->setShadow(unitColor(1, 1, 1, 0.6), QPointF(0, 1));
}

void FreezeFrameViewController::viewWillAppear(bool) {
  _metric = SettingsManager::defaultManager().useMetric();
  if (_scanTool) {
    _scanTool->setDelegate(_delegateHandle);
    _delegateHandle->arm(*_scanTool);
  }
  if (!_started && _scanTool) {
    _started = true;
    ask(0x00);
  }
  showStatus();
}

void FreezeFrameViewController::viewWillDisappear(bool) {
  if (_scanTool && _scanTool->delegate() == _delegateHandle) _scanTool->setDelegate(nullptr);
}

// Reading ------------------------------------------------------------------------------------

void FreezeFrameViewController::ask(std::uint8_t pid) {
  _asking = pid;
  _scanTool->getFreezeFrameData(pid, kFreezeFrameZero);
}

void FreezeFrameViewController::answered(const std::optional<FreezeFrameAnswer>& answer) {
  if (isFreezeFrameBitmapPid(_asking)) {
    if (auto group = addFreezeFramePids(answer ? answer->data : Bytes{}, _asking, _pids)) return ask(*group);
  } else if (answer) {
    addRows(*answer);
  }
  askNextOrFinish();
}

void FreezeFrameViewController::askNextOrFinish() {
  if (_nextPid < _pids.size()) return ask(_pids[_nextPid++]);
  _finished = true;
  showStatus();
}

void FreezeFrameViewController::addRows(const FreezeFrameAnswer& answer) {
  std::unique_ptr<Sensor> sensor = Sensor::sensorForPID(answer.pid);
  if (!sensor) return;
  sensor->setCurrentResponse(liveDataRecordOf(answer));
  for (bool second : {false, true}) {
    if (second && !sensor->isMultiValue()) break;
    SensorMeasurement measurement(*sensor, second, _metric);
    _rows.push_back({QString::fromStdString(measurement.name()), freezeFrameValueText(measurement)});
  }
  tableView()->reloadData();
}

void FreezeFrameViewController::showStatus() {
  if (_statusLabel == nullptr) return;
  _statusLabel->setText(_finished ? localized("The frame holds no values") : localized("Reading the freeze frame..."));
  _statusLabel->setGeometry(10, 20, tableView()->width() - 20, 40);
  _statusLabel->setVisible(_rows.empty());
}

// Table ---------------------------------------------------------------------------------------

int FreezeFrameViewController::numberOfRows(TableView&, int) {
  showStatus();
  return static_cast<int>(_rows.size());
}

TableCell* FreezeFrameViewController::cellForRow(TableView& table, IndexPath path) {
  TableCell* cell = table.dequeueReusableCell(QStringLiteral("FreezeFrameValueCell"));
  if (cell == nullptr) {
    cell = new TableCell(CellStyle::Subtitle, QStringLiteral("FreezeFrameValueCell"));
    cell->setSelectionStyle(SelectionStyle::None);
    cell->textLabel()->setFont(boldSystemFont(16));  // the table's longer names fit
    cell->detailTextLabel()->setFont(systemFont(15));
  }
  const Row& row = _rows.at(static_cast<std::size_t>(path.row));
  cell->textLabel()->setText(row.name);
  cell->detailTextLabel()->setText(row.value);
  return cell;
}

bool FreezeFrameViewController::willSelectRow(TableView&, IndexPath) { return false; }

// Scan tool events ---------------------------------------------------------------------------

void FreezeFrameViewController::scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& responses) {
  if (_finished || !_started || !responses) return;
  std::vector<FreezeFrameAnswer> answers;
  bool frameReply = false;
  for (const ScanToolResponsePtr& record : *responses) {
    if (!record || record->mode() != kScanToolModeRequestPowertrainFreezeFrameData) continue;
    frameReply = true;
    auto answer = freezeFrameAnswer(serviceMessageOf(*record));
    if (!answer || answer->pid != _asking || answer->frame != kFreezeFrameZero) continue;
    if (_source.unit != 0 && record->ecuAddress() != _source.unit) continue;
    answers.push_back(*answer);
  }
  if (!frameReply) return;
  // A unit without the PID says nothing, so the place is the nearest that answered.
  std::optional<FreezeFrameAnswer> mine;
  if (!answers.empty()) mine = answers[_source.unit != 0 ? 0 : std::min(_source.ordinal, answers.size() - 1)];
  answered(mine);
}

void FreezeFrameViewController::scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr&, const std::string& reply) {
  LOG_INFO("Freeze frame PID %02X not answered: %s", static_cast<unsigned>(_asking), reply.c_str());
  if (_started && !_finished) answered(std::nullopt);
}

void FreezeFrameViewController::scanToolDidTimeoutOnCommand(ScanTool& tool, const ScanToolCommandPtr& command) {
  LoggingScanToolDelegate::scanToolDidTimeoutOnCommand(tool, command);
  if (_started && !_finished) answered(std::nullopt);
}

// The dashboard that owns the scan goes too: back to the car list, with the alert.
void FreezeFrameViewController::scanToolDidDisconnect(ScanTool&) {
  LOG_INFO("SCANTOOL DISCONNECTED");
  showScannerDisconnectedAlert();
  if (NavigationController* navigation = navigationController()) navigation->popToRootScreen(true);
}
