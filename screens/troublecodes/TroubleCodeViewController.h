// The car's trouble codes, stored ("Current"), pending ("Pending") or permanent ("Permanent",
// those a clear cannot erase), each explained by the rows the trouble-code database holds for
// it; a stored code whose unit kept a freeze frame has a row that opens it. Clears the codes
// after a warning. Asks the car for the three lists every second while it is on display.
#pragma once

#include <QPointer>
#include <cstdint>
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
#include "screens/troublecodes/FreezeFrameViewController.h"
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
  void setPermanentTroubleCodeList(std::optional<CodeList> codes) { _permanentTroubleCodeList = std::move(codes); }
  const std::optional<CodeList>& troubleCodeList() const { return _troubleCodeList; }
  const std::optional<CodeList>& pendingTroubleCodeList() const { return _pendingTroubleCodeList; }
  const std::optional<CodeList>& permanentTroubleCodeList() const { return _permanentTroubleCodeList; }
  // The stored code's freeze frame, when its unit reported one.
  std::optional<FreezeFrameSource> freezeFrameOf(const std::string& code) const;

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
  void didSelectRow(TableView& table, IndexPath path) override;

  // ScanToolDelegate: the other events are only logged.
  void scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) override;
  void scanToolDidDisconnect(ScanTool& tool) override;

 protected:
  // The night look's dark ground behind the lists.
  void paintEvent(QPaintEvent* event) override;

 private:
  // The codes of one list with their explanations and section headers.
  struct CodeDisplay {
    std::map<std::string, std::vector<TroubleCodeEntry>> entries;
    std::vector<QPointer<MyCarsSectionHeaderView>> headers;
  };

  void reloadCurrentCodeMap();
  void reloadPendingCodeMap();
  void reloadPermanentCodeMap();
  void reloadCodeMap(const std::optional<CodeList>& codes, CodeDisplay& display, int segment);
  void changeCodeDisplay(int segment);
  void showClearCodesSuccess();
  void showNoCodesLabel(bool show);
  void clearConfirmed();
  void clearRefused(const NegativeResponse& refusal);
  const std::optional<CodeList>& currentCodeList() const;
  const CodeDisplay& currentDisplay() const;
  bool isFreezeFrameRow(IndexPath path) const;
  void freezeFramesAnswered(const ScanToolResponseList& responses);

  std::shared_ptr<ScanTool> _scanTool;
  std::shared_ptr<ScanLinkWatch> _delegateHandle;
  std::optional<CodeList> _troubleCodeList;
  std::optional<CodeList> _pendingTroubleCodeList;
  std::optional<CodeList> _permanentTroubleCodeList;
  CodeDisplay _stored;
  CodeDisplay _pending;
  CodeDisplay _permanent;
  int _shownSegment = 0;  // which list the table shows
  std::map<std::string, FreezeFrameSource> _freezeFrames;  // by the code that stored each
  TroubleCodeDatabase _database;
  SegmentedControl* _currentPendingControl = nullptr;
  ImageButton* _clearEngineLightButton = nullptr;
  Label* _noCodesLabel = nullptr;
  QTimer _requestCycle;
  bool _cleared = false;
};
