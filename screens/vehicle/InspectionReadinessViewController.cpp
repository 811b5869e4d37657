#include "screens/vehicle/InspectionReadinessViewController.h"

#include "platform/qt/Translations.h"
#include "scantool/NegativeResponse.h"

namespace inspectionreadinessscreen {
namespace {

constexpr std::uint8_t kMonitorStatusPid = 0x01;
constexpr std::uint8_t kDriveCycleMonitorPid = 0x41;

QString stateText(MonitorState state) {
  switch (state) {
    case MonitorState::Complete: return localized("Complete");
    case MonitorState::NotComplete: return localized("Not complete");
    case MonitorState::NotSupported: break;
  }
  return localized("Not supported");
}

// Not supported in this drive cycle's record means not enabled in it.
QString driveCycleText(MonitorState state) {
  return state == MonitorState::NotSupported ? localized("not enabled") : stateText(state).toLower();
}

QString capitalised(const std::string& text) {
  QString name = QString::fromStdString(text);
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

}  // namespace
}  // namespace inspectionreadinessscreen

InspectionReadinessViewController::InspectionReadinessViewController(QWidget* parent) : BorrowedScanScreen(parent) {}

void InspectionReadinessViewController::viewDidLoad() { setTitle(localized("Inspection Readiness")); }

void InspectionReadinessViewController::startRequests(ScanTool& tool) {
  tool.getCurrentData(inspectionreadinessscreen::kMonitorStatusPid);
}

std::uint8_t InspectionReadinessViewController::pidOut() const {
  return _sinceClear ? inspectionreadinessscreen::kDriveCycleMonitorPid : inspectionreadinessscreen::kMonitorStatusPid;
}

bool InspectionReadinessViewController::answers(const ScanToolResponse& record) const {
  return record.mode() == kScanToolModeRequestCurrentPowertrainDiagnosticData && record.pid() == pidOut();
}

void InspectionReadinessViewController::answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) {
  std::vector<Bytes> unitData;
  if (records) {
    if (auto refusal = refusalOfService(*records, kScanToolModeRequestCurrentPowertrainDiagnosticData)) {
      return fail(localized("The car refused the request: %1.").arg(QString::fromStdString(negativeResponseReason(refusal->code))));
    }
    for (const auto& record : *records) {
      if (record && answers(*record) && record->data()) unitData.push_back(*record->data());
    }
  }
  if (_sinceClear) {
    _thisDriveCycle = driveCycleOfUnits(unitData, _sinceClear->ignition);
    return showReadiness();
  }
  _sinceClear = readinessOfUnits(unitData);
  if (!_sinceClear) return fail(localized("The car does not report its monitors."));
  if (!tool.isService01PIDSupported(inspectionreadinessscreen::kDriveCycleMonitorPid)) return showReadiness();
  tool.getCurrentData(inspectionreadinessscreen::kDriveCycleMonitorPid);
}

void InspectionReadinessViewController::showReadiness() {
  const Readiness& readiness = *_sinceClear;
  ReadingSection lamp{QString(), {{localized("Check Engine Light"),
                                   (readiness.milOn ? localized("On") : localized("Off")) + ", " +
                                       localizedCount("%n stored codes", readiness.storedCodeCount)}}};
  ReadingSection monitors{localized("Monitors"), {}};
  for (std::size_t i = 0; i < readiness.monitors.size(); ++i) {
    const MonitorStatus& monitor = readiness.monitors[i];
    QString value = inspectionreadinessscreen::stateText(monitor.state);
    if (_thisDriveCycle && i < _thisDriveCycle->size()) {
      value += " · " + localized("this drive cycle: %1").arg(inspectionreadinessscreen::driveCycleText((*_thisDriveCycle)[i].state));
    }
    monitors.rows.push_back({inspectionreadinessscreen::capitalised(monitor.name), value});
  }
  show(QString::fromStdString(readinessVerdict(readiness)) + ".", {std::move(lamp), std::move(monitors)});
}
