#include "screens/troublecodes/TroubleCodeViewController.h"

#include <algorithm>
#include <exception>

#include <QPainter>

#include "app/Alerts.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/qt/Translations.h"
#include "scantool/NegativeResponse.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/SegmentedControl.h"
#include "screens/live/NightMode.h"
#include "screens/live/NightPalette.h"
#include "screens/live/ScannerDisconnectedAlert.h"
#include "screens/troublecodes/TroubleCodeCell.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "sensors/FreezeFrame.h"
#include "sensors/TroubleCodeReplies.h"
#include "sensors/TroubleCodeReply.h"

namespace {

constexpr int kStoredSegment = 0;
constexpr int kPendingSegment = 1;
constexpr int kPermanentSegment = 2;
constexpr std::uint8_t kFirstFreezeFrame = 0;
constexpr std::uint8_t kConditionsNotCorrect = 0x22;

bool anyReplyOfService(const ScanToolResponseList& replies, std::uint32_t service) {
  return std::any_of(replies.begin(), replies.end(),
                     [service](const ScanToolResponsePtr& reply) { return reply && reply->mode() == service; });
}

// What happened and what to do, in the car's own terms.
QString clearRefusalText(const NegativeResponse& refusal) {
  QString text = localized("The car refused to clear the codes:") + " " +
                 QString::fromStdString(negativeResponseReason(refusal.code)) + ".";
  if (refusal.code == kConditionsNotCorrect) text += " " + localized("Turn the engine off with the ignition on and try again.");
  return text;
}

}  // namespace

TroubleCodeViewController::TroubleCodeViewController(QWidget* parent)
    : TableScreen(TableStyle::Grouped, parent),
      _delegateHandle(std::make_shared<ScanLinkWatch>(this, [this](ScanTool& tool) { scanToolDidDisconnect(tool); })),
      _database(std::filesystem::path()) {
  _requestCycle.setSingleShot(true);
  _requestCycle.setInterval(kRequestIntervalMs);
  connect(&_requestCycle, &QTimer::timeout, this, [this] { requestTroubleCodes(); });
}

TroubleCodeViewController::~TroubleCodeViewController() {
  tableView()->setSource(nullptr);  // the table outlives this part of the screen
  if (_scanTool && _scanTool->delegate() == _delegateHandle) _scanTool->setDelegate(nullptr);
}

void TroubleCodeViewController::viewDidLoad() {
  setTitle(localized("Trouble Codes"));
  tableView()->setBackgroundColor(Qt::transparent);

  auto* header = new QWidget;
  header->resize(320, 50);
  _currentPendingControl = new SegmentedControl({localized("Current"), localized("Pending"), localized("Permanent")}, header);
  _currentPendingControl->setGeometry(25, 10, 270, 30);
  _currentPendingControl->setTintColor(Qt::gray);
  _currentPendingControl->setSelectedSegment(kStoredSegment);
  connect(_currentPendingControl, &SegmentedControl::valueChanged, this, [this](int index) { changeCodeDisplay(index); });
  tableView()->setTableHeaderView(header);

  auto* footer = new QWidget;
  footer->resize(320, 100);
  _clearEngineLightButton = new ImageButton(footer);
  _clearEngineLightButton->setGeometry(10, 10, 300, 54);
  _clearEngineLightButton->setBackgroundImage(ImageButton::State::Normal, QStringLiteral("ClearEngineLight-01.png"));
  _clearEngineLightButton->setBackgroundImage(ImageButton::State::Highlighted,
                                              QStringLiteral("ClearEngineLight-01-Highlighted.png"));
  _clearEngineLightButton->setAccessibleName(QStringLiteral("Clear Check Engine Light"));
  connect(_clearEngineLightButton, &QAbstractButton::clicked, this, [this] { clearTroubleCodes(); });
  tableView()->setTableFooterView(footer);

  _database = TroubleCodeDatabase::loadTroubleCodeDatabase();
  connect(&NightMode::instance(), &NightMode::changed, this, [this] {
    update();
    tableView()->reloadData();
  });
}

void TroubleCodeViewController::paintEvent(QPaintEvent*) {
  const QColor background = livePalette(NightMode::instance().isNight()).screenBackground;
  if (background.alpha() > 0) QPainter(this).fillRect(rect(), background);
}

void TroubleCodeViewController::viewWillAppear(bool) {
  _cleared = false;
  if (_scanTool) {
    _scanTool->setDelegate(_delegateHandle);
    _delegateHandle->arm(*_scanTool);  // the scan it borrows is initialised
    // The loop polls no sensors while the codes are read.
    _scanTool->setSensorScanTargets(std::nullopt);
    // Which stored codes have a frame; a clear takes the frames with it, and the screen.
    _scanTool->getFreezeFrameData(kFreezeFrameTroubleCodePid, kFirstFreezeFrame);
  }
  reloadCurrentCodeMap();
  reloadPendingCodeMap();
  reloadPermanentCodeMap();
}

void TroubleCodeViewController::viewDidAppear(bool) {
  if (!_troubleCodeList || _troubleCodeList->empty()) _currentPendingControl->setSelectedSegment(kPendingSegment);
  _requestCycle.start();
}

// The cycle stops while the screen is off display (it asks nothing for a hidden list).
void TroubleCodeViewController::viewWillDisappear(bool) {
  _requestCycle.stop();
  if (_scanTool) _scanTool->setDelegate(nullptr);
}

std::vector<TroubleCodeEntry> TroubleCodeViewController::entriesForTroubleCode(const std::string& code) const {
  return _database.entriesForTroubleCode(code);
}

void TroubleCodeViewController::requestTroubleCodes() {
  if (_scanTool) {
    _scanTool->getTroubleCodes();
    _scanTool->getPendingTroubleCodes();
    _scanTool->getPermanentTroubleCodes();
  }
  _requestCycle.start();
}

// Code lists ---------------------------------------------------------------------------------

void TroubleCodeViewController::reloadCurrentCodeMap() { reloadCodeMap(_troubleCodeList, _stored, kStoredSegment); }

void TroubleCodeViewController::reloadPendingCodeMap() { reloadCodeMap(_pendingTroubleCodeList, _pending, kPendingSegment); }

void TroubleCodeViewController::reloadPermanentCodeMap() {
  reloadCodeMap(_permanentTroubleCodeList, _permanent, kPermanentSegment);
}

void TroubleCodeViewController::reloadCodeMap(const std::optional<CodeList>& codes, CodeDisplay& display, int segment) {
  for (auto& header : display.headers) delete header.data();
  display = CodeDisplay{};
  for (const std::string& code : codes.value_or(CodeList{})) {
    display.entries[code] = entriesForTroubleCode(code);
    // Kept by the screen until the table adopts it; a list not on display never is.
    auto* header = new MyCarsSectionHeaderView(QRect(0, 0, 320, 40), this);
    header->hide();
    header->sectionTitleLabel()->setText(QString::fromStdString(code));
    display.headers.emplace_back(header);
  }
  if (_currentPendingControl != nullptr && _currentPendingControl->selectedSegment() == segment) {
    _shownSegment = segment;
    tableView()->reloadData();
  }
}

void TroubleCodeViewController::changeCodeDisplay(int segment) {
  _shownSegment = segment;
  tableView()->reloadData();
}

const std::optional<TroubleCodeViewController::CodeList>& TroubleCodeViewController::currentCodeList() const {
  switch (_shownSegment) {
    case kPendingSegment: return _pendingTroubleCodeList;
    case kPermanentSegment: return _permanentTroubleCodeList;
    default: return _troubleCodeList;
  }
}

const TroubleCodeViewController::CodeDisplay& TroubleCodeViewController::currentDisplay() const {
  switch (_shownSegment) {
    case kPendingSegment: return _pending;
    case kPermanentSegment: return _permanent;
    default: return _stored;
  }
}

std::optional<FreezeFrameSource> TroubleCodeViewController::freezeFrameOf(const std::string& code) const {
  auto found = _freezeFrames.find(code);
  if (found == _freezeFrames.end()) return std::nullopt;
  return found->second;
}

// Below the explanations of a stored code whose unit kept a frame.
bool TroubleCodeViewController::isFreezeFrameRow(IndexPath path) const {
  if (_shownSegment != kStoredSegment) return false;
  const std::string& code = currentCodeList()->at(static_cast<std::size_t>(path.section));
  auto found = currentDisplay().entries.find(code);
  std::size_t explanations = found == currentDisplay().entries.end() ? 0 : found->second.size();
  return static_cast<std::size_t>(path.row) == explanations && _freezeFrames.count(code) != 0;
}

// Each unit names the code that stored its frame (none: no frame).
void TroubleCodeViewController::freezeFramesAnswered(const ScanToolResponseList& responses) {
  std::map<std::string, FreezeFrameSource> frames;
  std::size_t ordinal = 0;
  bool codeAnswer = false;  // a late answer for a frame screen's PID says nothing of this
  for (const ScanToolResponsePtr& record : responses) {
    if (!record || record->mode() != kScanToolModeRequestPowertrainFreezeFrameData) continue;
    auto answer = freezeFrameAnswer(serviceMessageOf(*record));
    if (!answer || answer->pid != kFreezeFrameTroubleCodePid || answer->frame != kFirstFreezeFrame) continue;
    codeAnswer = true;
    if (auto code = freezeFrameTroubleCode(answer->data)) frames.try_emplace(*code, FreezeFrameSource{*code, record->ecuAddress(), ordinal});
    ++ordinal;
  }
  if (!codeAnswer) return;
  _freezeFrames = std::move(frames);
  if (_shownSegment == kStoredSegment) tableView()->reloadData();
}

// Table -------------------------------------------------------------------------------------

int TroubleCodeViewController::numberOfSections(TableView&) {
  int count = currentCodeList() ? static_cast<int>(currentCodeList()->size()) : 0;
  showNoCodesLabel(count == 0);
  return count;
}

int TroubleCodeViewController::numberOfRows(TableView&, int section) {
  const std::string& code = currentCodeList()->at(static_cast<std::size_t>(section));
  auto found = currentDisplay().entries.find(code);
  int explanations = found == currentDisplay().entries.end() ? 0 : static_cast<int>(found->second.size());
  return explanations + (isFreezeFrameRow({section, explanations}) ? 1 : 0);
}

TableCell* TroubleCodeViewController::cellForRow(TableView& table, IndexPath path) {
  if (isFreezeFrameRow(path)) {
    TableCell* row = table.dequeueReusableCell(QStringLiteral("FreezeFrameCell"));
    if (row == nullptr) row = new TableCell(CellStyle::Default, QStringLiteral("FreezeFrameCell"));
    row->textLabel()->setText(localized("Freeze Frame"));
    row->setAccessory(Accessory::DisclosureIndicator);
    const LivePalette& palette = livePalette(NightMode::instance().isNight());
    row->setBackgroundColor(palette.rowBackground);
    row->setSeparatorColor(palette.separator);
    row->textLabel()->setTextColor(palette.text);
    return row;
  }
  auto* cell = qobject_cast<TroubleCodeCell*>(table.dequeueReusableCell(QStringLiteral("TroubleCodeCell")));
  if (cell == nullptr) cell = new TroubleCodeCell;
  const std::string& code = currentCodeList()->at(static_cast<std::size_t>(path.section));
  const TroubleCodeEntry& entry = currentDisplay().entries.at(code).at(static_cast<std::size_t>(path.row));
  cell->manufacturerLabel()->setText(QString::fromStdString(entry.manufacturer));
  cell->codeSummaryLabel()->setText(QString::fromStdString(entry.summary));
  cell->setNight(NightMode::instance().isNight());
  return cell;
}

qreal TroubleCodeViewController::heightForRow(TableView&, IndexPath path) {
  return isFreezeFrameRow(path) ? 44 : TroubleCodeCell::kHeight;
}

QWidget* TroubleCodeViewController::viewForHeader(TableView&, int section) {
  const auto& headers = currentDisplay().headers;
  auto index = static_cast<std::size_t>(section);
  MyCarsSectionHeaderView* header = index < headers.size() ? headers[index].data() : nullptr;
  if (header != nullptr) {
    const LivePalette& palette = livePalette(NightMode::instance().isNight());
    header->sectionTitleLabel()->setTextColor(palette.captionText);
    header->sectionTitleLabel()->setShadow(palette.labelShadow, QPointF(0, 1));
  }
  return header;
}

qreal TroubleCodeViewController::heightForHeader(TableView&, int) { return 44; }

bool TroubleCodeViewController::willSelectRow(TableView&, IndexPath path) { return isFreezeFrameRow(path); }

void TroubleCodeViewController::didSelectRow(TableView& table, IndexPath path) {
  table.deselectRow(path, true);
  if (!isFreezeFrameRow(path) || !_scanTool) return;
  const std::string& code = currentCodeList()->at(static_cast<std::size_t>(path.section));
  if (NavigationController* navigation = navigationController()) {
    navigation->pushScreen(new FreezeFrameViewController(_scanTool, _freezeFrames.at(code)), true);
  }
}

void TroubleCodeViewController::showNoCodesLabel(bool show) {
  if (_noCodesLabel == nullptr) {
    _noCodesLabel = new Label(QString(), boldSystemFont(20), unitColor(0.2, 0.2, 0.2), tableView());
    _noCodesLabel->setAlignment(Qt::AlignCenter);
    _noCodesLabel->setShadow(unitColor(1, 1, 1, 0.6), QPointF(0, 1));
    _noCodesLabel->hide();
  }
  const LivePalette& palette = livePalette(NightMode::instance().isNight());
  _noCodesLabel->setTextColor(palette.captionText);
  _noCodesLabel->setShadow(palette.labelShadow, QPointF(0, 1));
  _noCodesLabel->setText(_shownSegment == kPermanentSegment ? localized("No Permanent Codes") : localized("No Codes Found"));
  _noCodesLabel->setGeometry(10, tableView()->height() / 2 - 20, 300, 40);
  _noCodesLabel->setVisible(show);
  if (show) _noCodesLabel->raise();
  if (_clearEngineLightButton != nullptr) _clearEngineLightButton->setVisible(!show);
}

// Clearing ----------------------------------------------------------------------------------

void TroubleCodeViewController::clearTroubleCodes() {
  AlertSpec sheet;
  sheet.title = localized(
      "Clearing your check engine light is a potentially dangerous action and should only be attempted by trained "
      "mechanics.  Are you sure you wish to clear the check engine light?");
  sheet.cancelButton = localized("Cancel");
  sheet.destructiveButton = localized("Clear Light");
  QPointer<TroubleCodeViewController> self(this);
  sheet.onButton = [self](int index) {
    if (self && index == 0 && self->_scanTool) self->_scanTool->clearTroubleCodes();
  };
  showActionSheet(this, sheet);
}

// The codes and the lamp stay as they are: the car kept them.
void TroubleCodeViewController::clearRefused(const NegativeResponse& refusal) {
  LOG_INFO("The car refused the clear: %s", negativeResponseText(refusal).c_str());
  Alerts::showErrorMessage(clearRefusalText(refusal).toStdString());
}

void TroubleCodeViewController::showClearCodesSuccess() {
  Alerts::showSuccessMessage(localized("Trouble Codes cleared successfully!").toStdString());
}

// Every answering unit confirms in the same reply; later confirmations find the screen
// already on its way out.
void TroubleCodeViewController::clearConfirmed() {
  LOG_INFO("************* Trouble Codes Cleared ***************");
  if (_cleared) return;
  _cleared = true;
  _troubleCodeList = CodeList{};
  _freezeFrames.clear();
  reloadCurrentCodeMap();
  showClearCodesSuccess();
  showNoCodesLabel(true);
  NotificationCenter::defaultCenter().post(kTroubleCodesClearedNotification, this);
  if (NavigationController* navigation = navigationController()) navigation->popScreen(true);
}

// Scan tool events ---------------------------------------------------------------------------

// The dashboard that owns the scan goes too: back to the car list, with the alert.
void TroubleCodeViewController::scanToolDidDisconnect(ScanTool&) {
  LOG_INFO("SCANTOOL DISCONNECTED");
  _requestCycle.stop();
  showScannerDisconnectedAlert();
  if (NavigationController* navigation = navigationController()) navigation->popToRootScreen(true);
}

// Every unit that answers a request has its own reply in the list: the codes are those of
// all of them, and a clear counts only when no unit refused it.
void TroubleCodeViewController::scanToolDidReceiveResponse(ScanTool&,
                                                           const std::optional<ScanToolResponseList>& responses) {
  LOG_INFO("DID RECEIVE RESPONSE");
  if (!responses || responses->empty()) return;
  try {
    if (auto refusal = refusalOfService(*responses, kScanToolModeClearResetEmissionRelatedDiagnosticInfo)) {
      clearRefused(*refusal);
    } else if (anyReplyOfService(*responses, kScanToolModeClearResetEmissionRelatedDiagnosticInfo)) {
      clearConfirmed();
    } else if (anyReplyOfService(*responses, kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes)) {
      _troubleCodeList = troubleCodesOfReplies(*responses, kScanToolModeRequestEmissionRelatedDiagnosticTroubleCodes);
      reloadCurrentCodeMap();
    } else if (anyReplyOfService(*responses, kScanToolModeRequestPendingDiagnosticTroubleCodes)) {
      _pendingTroubleCodeList = troubleCodesOfReplies(*responses, kScanToolModeRequestPendingDiagnosticTroubleCodes);
      reloadPendingCodeMap();
    } else if (anyReplyOfService(*responses, kScanToolModeRequestPermanentDiagnosticTroubleCodes)) {
      _permanentTroubleCodeList = troubleCodesOfReplies(*responses, kScanToolModeRequestPermanentDiagnosticTroubleCodes);
      reloadPermanentCodeMap();
    } else if (anyReplyOfService(*responses, kScanToolModeRequestPowertrainFreezeFrameData)) {
      freezeFramesAnswered(*responses);
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}
