#include "screens/vehicle/MonitorTestsViewController.h"

#include <algorithm>

#include "platform/qt/Translations.h"
#include "scantool/NegativeResponse.h"
#include "screens/kit/Drawing.h"
#include "screens/kit/Label.h"
#include "screens/kit/TableCell.h"
#include "sensors/TroubleCodeReply.h"
#include "sensors/UnitMessage.h"

namespace monitortestsscreen {
namespace {

constexpr std::uint8_t kServiceNotSupported = 0x11;
constexpr std::uint8_t kSubFunctionNotSupported = 0x12;

QString capitalisedText(const std::string& text) {
  QString name = QString::fromStdString(text);
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

// "Failed: 0.75 (limits 0 to 0.6)"
QString resultText(const MonitorTestResult& test) {
  QString limits = QString::fromStdString(monitorTestLimitsText(test));
  QString value = QString::fromStdString(monitorTestValueText(test));
  QString text = test.minimum && test.maximum ? localized("%1 (limits %2)").arg(value, limits)
                                              : localized("%1 (limit: %2)").arg(value, limits);
  return (test.passed ? localized("Passed") : localized("Failed")) + ": " + text;
}

QString headingText(const std::vector<MonitorTestResult>& tests) {
  auto failed = std::count_if(tests.begin(), tests.end(), [](const MonitorTestResult& test) { return !test.passed; });
  if (failed == 0) return localizedCount("All %n tests passed.", static_cast<int>(tests.size()));
  return localized("%1 of %2 failed.").arg(failed).arg(localizedCount("%n tests", static_cast<int>(tests.size())));
}

}  // namespace
}  // namespace monitortestsscreen

MonitorTestsViewController::MonitorTestsViewController(QWidget* parent) : BorrowedScanScreen(parent) {}

void MonitorTestsViewController::viewDidLoad() { setTitle(localized("Monitor Tests")); }

TableCell* MonitorTestsViewController::cellForRow(TableView& table, IndexPath path) {
  TableCell* cell = BorrowedScanScreen::cellForRow(table, path);
  if (!loading() && !failure()) {
    cell->textLabel()->setFont(boldSystemFont(14));  // the tests' long names fit
    cell->detailTextLabel()->setFont(systemFont(14));
  }
  return cell;
}

void MonitorTestsViewController::startRequests(ScanTool& tool) {
  _walk.emplace(ScanTool::isCANProtocol(tool.scanToolProtocol()));
  askNext(tool);
}

void MonitorTestsViewController::askNext(ScanTool& tool) {
  auto id = _walk->idToAsk();
  if (!id) return showResults();
  tool.getMonitorTestResults(*id);
}

bool MonitorTestsViewController::answers(const ScanToolResponse& record) const {
  return _walk && _walk->answersRequest(serviceMessageOf(record));
}

void MonitorTestsViewController::answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) {
  std::vector<UnitMessage> messages;
  if (records) {
    if (auto refusal = refusalOfService(*records, kScanToolModeRequestOnBoardMonitoringTestResults)) {
      if (refusal->code == monitortestsscreen::kServiceNotSupported || refusal->code == monitortestsscreen::kSubFunctionNotSupported) {
        return fail(localized("The car does not support monitor tests."));
      }
      return fail(localized("The car refused the request: %1.").arg(QString::fromStdString(negativeResponseReason(refusal->code))));
    }
    messages = unitMessagesOf(*records);
  }
  if (_walk->take(messages)) return fail(localized("The car's answer could not be read."));
  askNext(tool);
}

void MonitorTestsViewController::showResults() {
  std::vector<MonitorTestResult> tests = _walk->results();
  if (tests.empty()) return fail(localized("The car reports no monitor test results."));
  // Failures come first, so the monitors with one do too.
  std::vector<ReadingSection> sections;
  std::vector<std::string> monitors;
  for (const MonitorTestResult& test : tests) {
    std::string monitor = monitorOfTest(test);
    auto found = std::find(monitors.begin(), monitors.end(), monitor);
    std::size_t index = static_cast<std::size_t>(found - monitors.begin());
    if (found == monitors.end()) {
      monitors.push_back(monitor);
      sections.push_back({monitortestsscreen::capitalisedText(monitor), {}});
    }
    sections[index].rows.push_back({monitortestsscreen::capitalisedText(monitorTestName(test.tid)), monitortestsscreen::resultText(test)});
  }
  show(monitortestsscreen::headingText(tests), std::move(sections));
}
