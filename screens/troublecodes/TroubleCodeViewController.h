// The car's trouble codes, stored ("Current") or pending ("Pending"), each explained by
// the rows the trouble-code database holds for it; clears them after a warning. Asks the
// car for both lists every second while it is on display.
#pragma once

#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scantool/ScanTool.h"
#include "screens/kit/TableScreen.h"
#include "screens/live/LoggingScanToolDelegate.h"
#include "screens/live/ScanLinkWatch.h"
#include "sensors/TroubleCodeDatabase.h"

struct NegativeResponse;
class ImageButton;
class Label;
class MyCarsSectionHeaderView;
class SegmentedControl;

// Posted once the car has confirmed a clear; the object is the trouble code screen.
inline constexpr const char* kTroubleCodesClearedNotification = "Quenmarsh-TroubleCodesCleared";

class TroubleCodeViewController : public TableScreen, public LoggingScanToolDelegate {
  Q_OBJECT

 public:
  using CodeList = std::vector<std::string>;
  static constexpr int kRequestIntervalMs = 1000;

  explicit TroubleCodeViewController(QWidget* parent = nullptr);
  ~TroubleCodeViewController() override;

  void setScanTool(std::shared_ptr<ScanTool> tool) { _scanTool = std::move(tool); }
  void setTroubleCodeList(std::optional<CodeList> codes) { _troubleCodeList = std::move(codes); }
  void setPendingTroubleCodeList(std::optional<CodeList> codes) { _pendingTroubleCodeList = std::move(codes); }
  const std::optional<CodeList>& troubleCodeList() const { return _troubleCodeList; }
  const std::optional<CodeList>& pendingTroubleCodeList() const { return _pendingTroubleCodeList; }

  std::vector<TroubleCodeEntry> entriesForTroubleCode(const std::string& code) const;
  void requestTroubleCodes();
  void clearTroubleCodes();
  bool requestCycleRunning() const { return _requestCycle.isActive(); }

  SegmentedControl* segmentControl() const { return _currentPendingControl; }
  ImageButton* clearButton() const { return _clearEngineLightButton; }
  Label* noCodesLabel() const { return _noCodesLabel; }

  // Screen.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // TableSource.
  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  qreal heightForRow(TableView& table, IndexPath path) override;
  QWidget* viewForHeader(TableView& table, int section) override;
  qreal heightForHeader(TableView& table, int section) override;
  bool willSelectRow(TableView& table, IndexPath path) override;

  // ScanToolDelegate: the other events are only logged.
  void scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) override;
  void scanToolDidDisconnect(ScanTool& tool) override;

 private:
  // The codes of one list with their explanations and section headers.
  struct CodeDisplay {
    std::map<std::string, std::vector<TroubleCodeEntry>> entries;
    std::vector<QPointer<MyCarsSectionHeaderView>> headers;
  };

  void reloadCurrentCodeMap();
  void reloadPendingCodeMap();
  void reloadCodeMap(const std::optional<CodeList>& codes, CodeDisplay& display, int segment);
  void changeCodeDisplay(int segment);
  void showClearCodesSuccess();
  void showNoCodesLabel(bool show);
  void clearConfirmed();
  void clearRefused(const NegativeResponse& refusal);
  const std::optional<CodeList>& currentCodeList() const;
  const CodeDisplay& currentDisplay() const;

  std::shared_ptr<ScanTool> _scanTool;
  std::shared_ptr<ScanLinkWatch> _delegateHandle;
  std::optional<CodeList> _troubleCodeList;
  std::optional<CodeList> _pendingTroubleCodeList;
  CodeDisplay _stored;
  CodeDisplay _pending;
  bool _showingPending = false;  // which list the table shows
  TroubleCodeDatabase _database;
  SegmentedControl* _currentPendingControl = nullptr;
  ImageButton* _clearEngineLightButton = nullptr;
  Label* _noCodesLabel = nullptr;
  QTimer _requestCycle;
  bool _cleared = false;
};
