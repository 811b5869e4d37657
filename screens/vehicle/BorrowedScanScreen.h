// What the dashboard's one-off reading screens share: they borrow the dashboard's running
// scan (its delegate role, no sensors polled while shown), ask the car a few requests in
// turn, and show a loading row, then sections of name/value rows or one plain failure text.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "scantool/ScanTool.h"
#include "screens/kit/TableScreen.h"
#include "screens/live/LoggingScanToolDelegate.h"
#include "screens/live/ScanLinkWatch.h"

class LoadingCell;
class MyCarsSectionHeaderView;

struct ReadingRow {
  QString name;
  QString value;
};

struct ReadingSection {
  QString title;  // none: no header
  std::vector<ReadingRow> rows;
};

class BorrowedScanScreen : public TableScreen, public LoggingScanToolDelegate {
  Q_OBJECT

 public:
  static constexpr qreal kRowHeight = 56;

  explicit BorrowedScanScreen(QWidget* parent = nullptr);
  ~BorrowedScanScreen() override;

  void setScanTool(std::shared_ptr<ScanTool> tool) { _scanTool = std::move(tool); }
  bool loading() const { return !_failure && !_shown; }
  const std::optional<QString>& failure() const { return _failure; }
  const std::vector<ReadingSection>& sections() const { return _sections; }
  // The heading above the sections ("Ready for an emissions inspection"); empty for none.
  const QString& heading() const { return _heading; }

  // Screen.
  void viewWillAppear(bool animated) override;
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

 protected:
  // The first request; called once the scan is borrowed.
  virtual void startRequests(ScanTool& tool) = 0;
  // The answer to the request out (none: the car answered nothing, "NO DATA").
  virtual void answered(ScanTool& tool, const std::optional<ScanToolResponseList>& records) = 0;
  // Is this record an answer to the request out (not a reply of the dashboard's rotation)?
  virtual bool answers(const ScanToolResponse& record) const = 0;
  // The service of the screen's requests, whose refusals are its answers too.
  virtual std::uint8_t serviceAsked() const = 0;

  void show(QString heading, std::vector<ReadingSection> sections);
  void fail(const QString& text);

 private:
  bool showingFailure() const { return _failure.has_value(); }
  bool answersOrRefuses(const ScanToolResponse& record) const;

  std::shared_ptr<ScanTool> _scanTool;
  std::shared_ptr<ScanLinkWatch> _delegateHandle;
  QPointer<LoadingCell> _loadingCell;
  bool _started = false;
  bool _shown = false;
  std::optional<QString> _failure;
  QString _heading;
  std::vector<ReadingSection> _sections;
  std::vector<QPointer<MyCarsSectionHeaderView>> _headers;  // per section; none for an untitled one
};
