// The freeze frame of one stored code: the values its control unit kept when it stored the
// code (service 02, frame 0), one row per measurement, read with the live data's table in
// the units the settings choose.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scantool/ScanTool.h"
#include "screens/kit/TableScreen.h"
#include "screens/live/LoggingScanToolDelegate.h"
#include "screens/live/ScanLinkWatch.h"
#include "sensors/FreezeFrame.h"

class Label;

// Which unit's frame: by its address, or where the reply names no units (address 0), by its
// place among the units that answered.
struct FreezeFrameSource {
  std::string code;
  std::uint32_t unit = 0;
  std::size_t ordinal = 0;
};

class FreezeFrameViewController : public TableScreen, public LoggingScanToolDelegate {
  Q_OBJECT

 public:
  struct Row {
    QString name;
    QString value;  // with its unit
  };

  FreezeFrameViewController(std::shared_ptr<ScanTool> tool, FreezeFrameSource source, QWidget* parent = nullptr);
  ~FreezeFrameViewController() override;

  const std::vector<Row>& rows() const { return _rows; }
  // Every PID of the frame has been asked for.
  bool finishedReading() const { return _finished; }
  Label* statusLabel() const { return _statusLabel; }

  // Screen.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // TableSource.
  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  bool willSelectRow(TableView& table, IndexPath path) override;

  // ScanToolDelegate: a PID the unit does not answer is left out.
  void scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) override;
  void scanToolDidReceiveNonDataReply(ScanTool& tool, const ScanToolCommandPtr& command, const std::string& reply) override;
  void scanToolDidTimeoutOnCommand(ScanTool& tool, const ScanToolCommandPtr& command) override;
  void scanToolDidDisconnect(ScanTool& tool) override;

 private:
  void ask(std::uint8_t pid);
  void answered(const std::optional<FreezeFrameAnswer>& answer);
  void askNextOrFinish();
  void addRows(const FreezeFrameAnswer& answer);
  void showStatus();

  std::shared_ptr<ScanTool> _scanTool;
  std::shared_ptr<ScanLinkWatch> _delegateHandle;
  FreezeFrameSource _source;
  bool _metric = true;
  bool _started = false;
  bool _finished = false;
  std::uint8_t _asking = 0;
  std::vector<std::uint8_t> _pids;  // the frame's PIDs, from its bitmaps
  std::size_t _nextPid = 0;
  std::vector<Row> _rows;
  Label* _statusLabel = nullptr;
};
