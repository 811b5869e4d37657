// A sectioned table: a scrolling column of section headers, rows and footers,
// between an optional table header and footer, in the plain or grouped style.
//
// Every row of the table is a live TableCell widget (the tables of this program
// are short), so redrawing one row repaints only that row. Changes:
//   reloadData()              asks the source for everything again
//   reloadRows(paths)         asks again for those rows only
//   beginUpdates(); insertRows(...); deleteRows(...); endUpdates();
//                             one batch: the source must already give the new
//                             counts; rows slide in and out (0.3 s)
// The rows scroll with the wheel, by dragging with the mouse or a finger (kinetic,
// QScroller), and follow the keyboard: the arrow keys move a focus ring over the
// rows, Return or Space opens the row under it as a click would. A right-click, a long
// press, the menu key or Delete offers "Delete" for a row the source lets go that way
// (the phone's swipe).
//
// With a column width set, a table at least two columns wide lays each section's rows out
// side by side (a grid of tiles); Up and Down then move the ring a line, Left and Right a row.
#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <map>
#include <optional>
#include <vector>

#include "screens/kit/IndexPath.h"
#include "screens/kit/TableCell.h"

class QTimer;
class TableSource;

enum class TableStyle { Plain, Grouped };
enum class RowAnimation { None, Fade, Left, Right, Top, Bottom };

class TableView : public QScrollArea {
  Q_OBJECT
 public:
  explicit TableView(TableStyle style = TableStyle::Plain, QWidget* parent = nullptr);
  ~TableView() override;

  TableStyle style() const { return _style; }
  // Not owned. The rows load on first need (shown, or asked about).
  void setSource(TableSource* source);
  TableSource* source() const { return _source; }

  void reloadData();
  void reloadRows(const QList<IndexPath>& paths, RowAnimation animation = RowAnimation::None);

  void beginUpdates();
  void insertRows(const QList<IndexPath>& paths, RowAnimation animation);
  void deleteRows(const QList<IndexPath>& paths, RowAnimation animation);
  void endUpdates();

  void setEditing(bool editing, bool animated);
  bool isEditing() const { return _editing; }
  void setAllowsSelectionDuringEditing(bool allows) { _allowsSelectionDuringEditing = allows; }

  void selectRow(IndexPath path, bool animated);
  void deselectRow(IndexPath path, bool animated);
  std::optional<IndexPath> selectedRow() const { return _selected; }
  // The row under the keyboard's focus ring (shown while the table has the focus).
  std::optional<IndexPath> currentRow() const { return _current; }
  void setCurrentRow(IndexPath path);

  // As currently shown.
  int numberOfSections() const;
  int numberOfRows(int section) const;
  TableCell* cellForRow(IndexPath path) const;
  std::optional<IndexPath> indexPathForCell(const TableCell* cell) const;
  QRect rectForRow(IndexPath path) const;  // in the table's content, points
  QWidget* headerViewForSection(int section) const;
  QWidget* footerViewForSection(int section) const;

  // The table's own header and footer views (adopted; their height is kept, their
  // width follows the table).
  void setTableHeaderView(QWidget* view);
  void setTableFooterView(QWidget* view);

  // A cell with that identifier that no row shows at the moment, or none.
  TableCell* dequeueReusableCell(const QString& identifier);

  void setBackgroundColor(const QColor& colour);  // transparent by default
  void scrollToRow(IndexPath path);
  // Points at the bottom that the rows stay clear of (an on-screen keyboard over them);
  // they can scroll up that much further.
  void setBottomInset(int points);

  // Rows side by side: where the table is at least two `width`s wide, each section's rows
  // fill lines of as many columns as fit (left to right, then down), centred with even
  // margins; every row is `width` wide and as high as the highest of its line, and a section
  // of fewer rows than columns takes fewer columns. 0 (the default): one row a line, as wide
  // as the table.
  void setColumnWidth(int width);
  // As laid out now: 1 for the plain list.
  int columnCount() const { return _columns; }
  // The rows shown at least in part in the table's visible area, in table order.
  QList<IndexPath> indexPathsForVisibleRows() const;

 signals:
  // Scrolled, resized or laid out again: the rows in view may be others.
  void visibleRowsChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Row {
    QPointer<TableCell> cell;
    qreal height = 44;
  };
  struct Section {
    QPointer<QWidget> header;
    qreal headerHeight = 0;
    QPointer<QWidget> footer;
    qreal footerHeight = 0;
    std::vector<Row> rows;
  };
  struct PendingChange {
    bool insert;
    IndexPath path;
    RowAnimation animation;
  };

  Section loadSection(int section);
  Row loadRow(IndexPath path);
  void adopt(TableCell* cell, IndexPath path);
  void retireUnused(const QList<QWidget*>& before);
  void layoutRows(bool animated);
  // Places the section's rows in lines of columns from `top`; returns where they end.
  qreal placeRowsInColumns(Section& section, qreal top, int width);
  void applyEditing();
  void endUpdatesNow();
  void retireLeaving(const std::vector<std::pair<QPointer<TableCell>, RowAnimation>>& leaving);
  void animateChanges(const std::map<QWidget*, QRect>& oldPlaces,
                      const std::vector<std::pair<QPointer<TableCell>, RowAnimation>>& leaving,
                      const std::vector<std::pair<QPointer<TableCell>, RowAnimation>>& arriving);
  bool isSelectable(IndexPath path);
  void ensureLoaded() const;
  void rowPressed(TableCell* cell);
  void rowReleased(TableCell* cell, bool inside);
  // A press that became a drag: the row lets go without opening.
  void cancelPress();
  void wireCell(TableCell* cell);
  // The row `step` rows after `from` (before, when negative), across sections.
  std::optional<IndexPath> rowAfter(std::optional<IndexPath> from, int step) const;
  // In columns: the row of the next line down (or up) nearest across to `from`.
  std::optional<IndexPath> rowInNextLine(IndexPath from, bool down) const;
  void openRow(IndexPath path);
  void showFocusRing(bool shown);
  bool canDeleteRow(IndexPath path);
  void offerDelete(IndexPath path, QPoint globalPosition);
  void deleteRow(IndexPath path);

  TableStyle _style;
  TableSource* _source = nullptr;
  QWidget* _content;
  std::vector<Section> _sections;
  QPointer<QWidget> _tableHeader;
  QPointer<QWidget> _tableFooter;
  QList<QPointer<TableCell>> _spareCells;
  std::optional<IndexPath> _selected;
  std::optional<IndexPath> _current;
  bool _keyboardInUse = false;  // focus by Tab, or a key pressed since the focus came
  bool ringShown() const { return hasFocus() && _keyboardInUse; }
  QTimer* _longPress;  // runs while a row is held down
  QPointer<TableCell> _pressedCell;
  std::vector<PendingChange> _pending;
  int _updateDepth = 0;
  bool _editing = false;
  bool _loaded = false;
  bool _allowsSelectionDuringEditing = false;
  int _columnWidth = 0;
  int _columns = 1;
};
