#include "screens/vehicle/BorrowedScanScreen.h"

#include <QFontMetrics>
#include <exception>

#include "platform/Log.h"
#include "platform/qt/Translations.h"
#include "scantool/NegativeResponse.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/Spinner.h"
#include "screens/live/ScannerDisconnectedAlert.h"
#include "screens/widgets/LoadingCell.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"

namespace borrowedscanscreen {
namespace {

constexpr int kHeadingMargin = 10;

// The heading as the table's header: wrapped, as tall as its lines.
QWidget* headingView(const QString& text, int width) {
  auto* view = new QWidget;
  auto* label = new Label(text, boldSystemFont(17), unitColor(0.2, 0.2, 0.2), view);
  label->setObjectName(QStringLiteral("heading"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setShadow(unitColor(1, 1, 1, 0.6), QPointF(0, 1));
  const int textWidth = width - 2 * kHeadingMargin;
  const int textHeight = QFontMetrics(label->font()).boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text).height();
  label->setGeometry(kHeadingMargin, kHeadingMargin, textWidth, textHeight);
  view->resize(width, textHeight + 2 * kHeadingMargin);
  return view;
}

}  // namespace
}  // namespace borrowedscanscreen

BorrowedScanScreen::BorrowedScanScreen(QWidget* parent)
    : TableScreen(TableStyle::Grouped, parent),
      _delegateHandle(std::make_shared<ScanLinkWatch>(this, [this](ScanTool& tool) { scanToolDidDisconnect(tool); })) {
  tableView()->setBackgroundColor(Qt::transparent);
}

BorrowedScanScreen::~BorrowedScanScreen() {
  tableView()->setSource(nullptr);  // the table outlives this part of the screen
  if (_scanTool && _scanTool->delegate() == _delegateHandle) _scanTool->setDelegate(nullptr);
}

void BorrowedScanScreen::viewWillAppear(bool) {
  if (!_scanTool) return fail(localized("No scanner is connected."));
  _scanTool->setDelegate(_delegateHandle);
  _delegateHandle->arm(*_scanTool);  // the scan it borrows is initialised
  // The loop polls no sensors while this screen asks.
  _scanTool->setSensorScanTargets(std::nullopt);
  if (!_started) {
    _started = true;
    startRequests(*_scanTool);
  }
  tableView()->reloadData();
}

void BorrowedScanScreen::viewWillDisappear(bool) {
  if (_scanTool) _scanTool->setDelegate(nullptr);
}

void BorrowedScanScreen::show(QString heading, std::vector<ReadingSection> sections) {
  LOG_INFO("%s shown: %s", title().toUtf8().constData(), heading.toUtf8().constData());
  _shown = true;
  _heading = std::move(heading);
  _sections = std::move(sections);
  // Made once and kept by the screen until the table adopts them.
  for (const ReadingSection& section : _sections) {
    MyCarsSectionHeaderView* header = nullptr;
    if (!section.title.isEmpty()) {
      header = new MyCarsSectionHeaderView(QRect(0, 0, 320, 40), this);
      header->hide();
      header->sectionTitleLabel()->setText(section.title);
    }
    _headers.emplace_back(header);
  }
  tableView()->setTableHeaderView(_heading.isEmpty() ? nullptr : borrowedscanscreen::headingView(_heading, 320));
  tableView()->reloadData();
}

void BorrowedScanScreen::fail(const QString& text) {
  LOG_INFO("%s failed: %s", title().toUtf8().constData(), text.toUtf8().constData());
  _failure = text;
  tableView()->reloadData();
}

// Table -------------------------------------------------------------------------------------

int BorrowedScanScreen::numberOfSections(TableView&) {
  return _shown && !showingFailure() ? static_cast<int>(_sections.size()) : 1;
}

int BorrowedScanScreen::numberOfRows(TableView&, int section) {
  if (!_shown || showingFailure()) return 1;
  return static_cast<int>(_sections.at(static_cast<std::size_t>(section)).rows.size());
}

TableCell* BorrowedScanScreen::cellForRow(TableView& table, IndexPath path) {
  if (loading()) {
    if (!_loadingCell) {
      _loadingCell = new LoadingCell;
      _loadingCell->loadingLabel()->setText(localized("Reading from the Car"));
      _loadingCell->activityIndicator()->startAnimating();
    }
    return _loadingCell;
  }
  auto* cell = table.dequeueReusableCell(QStringLiteral("ReadingCell"));
  if (cell == nullptr) cell = new TableCell(CellStyle::Subtitle, QStringLiteral("ReadingCell"));
  cell->setSelectionStyle(SelectionStyle::None);
  if (showingFailure()) {
    cell->textLabel()->setText(*_failure);
    cell->textLabel()->setWordWrap(true);
    cell->detailTextLabel()->clear();
    return cell;
  }
  cell->textLabel()->setWordWrap(false);
  const ReadingRow& row = _sections.at(static_cast<std::size_t>(path.section)).rows.at(static_cast<std::size_t>(path.row));
  cell->textLabel()->setText(row.name);
  cell->detailTextLabel()->setText(row.value);
  return cell;
}

qreal BorrowedScanScreen::heightForRow(TableView&, IndexPath) {
  if (loading()) return LoadingCell::kHeight;
  return showingFailure() ? 88 : kRowHeight;
}

QWidget* BorrowedScanScreen::viewForHeader(TableView&, int section) {
  if (!_shown || showingFailure()) return nullptr;
  auto index = static_cast<std::size_t>(section);
  return index < _headers.size() ? _headers[index].data() : nullptr;
}

qreal BorrowedScanScreen::heightForHeader(TableView&, int section) {
  if (!_shown || showingFailure()) return 10;
  return _sections.at(static_cast<std::size_t>(section)).title.isEmpty() ? 10 : 44;
}

bool BorrowedScanScreen::willSelectRow(TableView&, IndexPath) { return false; }

// A refusal names the service only.
bool BorrowedScanScreen::answersOrRefuses(const ScanToolResponse& record) const {
  if (auto refusal = negativeResponseOf(record)) return refusal->service == serviceAsked();
  return answers(record);
}

// Scan tool events ---------------------------------------------------------------------------

// The dashboard that owns the scan goes too: back to the car list, with the alert.
void BorrowedScanScreen::scanToolDidDisconnect(ScanTool&) {
  LOG_INFO("SCANTOOL DISCONNECTED");
  showScannerDisconnectedAlert();
  if (NavigationController* navigation = navigationController()) navigation->popToRootScreen(true);
}

void BorrowedScanScreen::scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) {
  if (!_started || _shown || showingFailure()) return;
  // A reply of the rotation that was out when the screen came is not this screen's.
  if (responses && !responses->empty() && !(responses->front() && answersOrRefuses(*responses->front()))) return;
  try {
    answered(tool, responses);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    fail(localized("The car's answer could not be read."));
  }
}
