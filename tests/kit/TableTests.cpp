// The sectioned table: counts and heights, selection, edit mode with its batch
// updates, and reloading one row repainting only that row.
#include <QAbstractButton>
#include <QEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "screens/kit/Animation.h"
#include "screens/kit/Label.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TableSource.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {
// A cell that counts its paint events.
class CountingCell : public TableCell {
 public:
  explicit CountingCell(const QString& id) : TableCell(CellStyle::Default, id) {}
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    TableCell::paintEvent(event);
  }
};

// Two sections: the cars (editable, with an add row while editing) and settings.
class CarsSource : public TableSource {
 public:
  QStringList cars{"Saab", "Mazda"};
  QList<IndexPath> selected;
  QList<std::pair<EditingStyle, IndexPath>> commits;
  bool editing = false;
  int cellsMade = 0;

  int numberOfSections(TableView&) override { return 2; }
  int numberOfRows(TableView&, int section) override {
    return section == 0 ? static_cast<int>(cars.size()) + (editing ? 1 : 0) : 3;
  }
  TableCell* cellForRow(TableView& table, IndexPath path) override {
    auto* cell = static_cast<CountingCell*>(table.dequeueReusableCell("Row"));
    if (!cell) {
      cell = new CountingCell("Row");
      ++cellsMade;
    }
    cell->textLabel()->setText(path.section == 0 && path.row < cars.size() ? cars[path.row]
                               : path.section == 0                         ? QString("Add Car")
                                                                           : QString("Setting %1").arg(path.row));
    return cell;
  }
  qreal heightForRow(TableView&, IndexPath path) override { return path.section == 0 ? 75 : 44; }
  qreal heightForHeader(TableView&, int) override { return 40; }
  qreal heightForFooter(TableView&, int section) override { return section == 0 ? 50 : 0; }
  bool willSelectRow(TableView&, IndexPath path) override { return path.section == 1 || !editing; }
  void didSelectRow(TableView&, IndexPath path) override { selected << path; }
  bool deleteMenu = false;
  bool canDeleteRowFromMenu(TableView&, IndexPath path) override { return deleteMenu && path.section == 0; }
  EditingStyle editingStyleForRow(TableView&, IndexPath path) override {
    if (path.section == 1) return EditingStyle::None;
    return path.row < cars.size() ? EditingStyle::Delete : EditingStyle::Insert;
  }
  void commitEditing(TableView& table, EditingStyle style, IndexPath path) override {
    commits << std::make_pair(style, path);
    if (style != EditingStyle::Delete) return;
    cars.removeAt(path.row);
    table.beginUpdates();
    table.deleteRows({path}, RowAnimation::Top);
    table.endUpdates();
  }
};

struct Table {
  CarsSource source;
  TableView view;
  Table() {
    view.resize(320, 480);
    view.setSource(&source);
    view.show();
    uitest::pumpEvents();
  }
  void setEditing(bool editing) {
    source.editing = editing;
    view.setEditing(editing, true);
    view.beginUpdates();
    if (editing) view.insertRows({{0, static_cast<int>(source.cars.size())}}, RowAnimation::Left);
    else view.deleteRows({{0, static_cast<int>(source.cars.size())}}, RowAnimation::Right);
    view.endUpdates();
    uitest::pumpEvents();
  }
  QString text(IndexPath path) { return view.cellForRow(path)->textLabel()->text(); }
};
}  // namespace

TEST(Table, SectionsRowsAndHeightsComeFromTheSource) {
  Table table;
  EXPECT_EQ(table.view.numberOfSections(), 2);
  EXPECT_EQ(table.view.numberOfRows(0), 2);
  EXPECT_EQ(table.view.numberOfRows(1), 3);
  // Header 40, two rows of 75, footer 50, header 40, rows of 44.
  EXPECT_EQ(table.view.rectForRow({0, 0}), QRect(0, 40, 320, 75));
  EXPECT_EQ(table.view.rectForRow({0, 1}), QRect(0, 115, 320, 75));
  EXPECT_EQ(table.view.rectForRow({1, 0}), QRect(0, 280, 320, 44));
  EXPECT_EQ(table.text({1, 2}), "Setting 2");
}

TEST(Table, GroupedRowsAreInsetFromTheEdges) {
  CarsSource source;
  TableView view(TableStyle::Grouped);
  view.resize(320, 480);
  view.setSource(&source);
  view.show();
  uitest::pumpEvents();
  EXPECT_EQ(view.rectForRow({0, 0}).x(), 10);
  EXPECT_EQ(view.rectForRow({0, 0}).width(), 300);
}

TEST(Table, RowsStretchToTheTablesWidth) {
  Table table;
  table.view.resize(480, 320);
  uitest::pumpEvents();
  EXPECT_EQ(table.view.rectForRow({1, 0}).width(), 480);
}

TEST(Table, ClickingARowSelectsItAndUnselectableRowsDoNothing) {
  Table table;
  ASSERT_TRUE(uitest::clickRow(&table.view, {1, 1}));
  EXPECT_EQ(table.source.selected, QList<IndexPath>({{1, 1}}));
  EXPECT_TRUE(table.view.cellForRow({1, 1})->isHighlighted());
  table.view.deselectRow({1, 1}, false);
  EXPECT_FALSE(table.view.cellForRow({1, 1})->isHighlighted());
  EXPECT_FALSE(table.view.selectedRow());

  table.view.cellForRow({1, 0})->setSelectionStyle(SelectionStyle::None);
  ASSERT_TRUE(uitest::clickRow(&table.view, {1, 0}));
  EXPECT_FALSE(table.view.cellForRow({1, 0})->isHighlighted()) << "selection style none never highlights";
}

TEST(Table, EditModeAddsTheInsertRowAndShowsTheControls) {
  Table table;
  table.setEditing(true);
  ASSERT_EQ(table.view.numberOfRows(0), 3);
  EXPECT_EQ(table.text({0, 2}), "Add Car");
  EXPECT_EQ(table.view.cellForRow({0, 0})->editingStyle(), EditingStyle::Delete);
  EXPECT_EQ(table.view.cellForRow({0, 2})->editingStyle(), EditingStyle::Insert);
  EXPECT_EQ(table.view.cellForRow({1, 0})->editingStyle(), EditingStyle::None);
  EXPECT_EQ(table.view.cellForRow({0, 0})->contentView()->x(), 32) << "editing rows are indented";
  // Rows of section 0 are not selectable while editing.
  uitest::clickRow(&table.view, {0, 0});
  EXPECT_TRUE(table.source.selected.isEmpty());

  table.setEditing(false);
  EXPECT_EQ(table.view.numberOfRows(0), 2);
  EXPECT_EQ(table.view.cellForRow({0, 0})->editingStyle(), EditingStyle::None);
}

TEST(Table, DeleteControlThenDeleteCommitsAndTheRowGoes) {
  Table table;
  table.setEditing(true);
  TableCell* saab = table.view.cellForRow({0, 0});
  ASSERT_TRUE(uitest::clickButton(saab, "Delete")) << "the red control";
  ASSERT_TRUE(saab->deleteConfirmationButton() && saab->deleteConfirmationButton()->isVisible());
  QTest::mouseClick(saab->deleteConfirmationButton(), Qt::LeftButton);
  uitest::pumpEvents();
  ASSERT_EQ(table.source.commits.size(), 1);
  EXPECT_EQ(table.source.commits[0].first, EditingStyle::Delete);
  EXPECT_EQ(table.source.commits[0].second, (IndexPath{0, 0}));
  EXPECT_EQ(table.view.numberOfRows(0), 2);
  EXPECT_EQ(table.text({0, 0}), "Mazda");
  EXPECT_EQ(table.view.rectForRow({0, 0}).y(), 40) << "the rows below move up";
}

TEST(Table, InsertControlCommitsInsert) {
  Table table;
  table.setEditing(true);
  ASSERT_TRUE(uitest::clickButton(table.view.cellForRow({0, 2}), "Insert"));
  ASSERT_EQ(table.source.commits.size(), 1);
  EXPECT_EQ(table.source.commits[0].first, EditingStyle::Insert);
}

TEST(Table, AnUpdateThatDisagreesWithTheSourceReloadsInsteadOfBreaking) {
  Table table;
  table.source.cars << "Volvo";
  table.view.beginUpdates();
  table.view.deleteRows({{0, 0}}, RowAnimation::Top);  // says one fewer; the source has one more
  table.view.endUpdates();
  EXPECT_EQ(table.view.numberOfRows(0), 3);
  EXPECT_EQ(table.text({0, 2}), "Volvo");
}

TEST(Table, ReloadingOneRowAsksForThatRowOnlyAndRepaintsOnlyIt) {
  Table table;
  auto* reloaded = static_cast<CountingCell*>(table.view.cellForRow({0, 1}));
  auto* other = static_cast<CountingCell*>(table.view.cellForRow({0, 0}));
  uitest::pumpEvents(50);
  reloaded->paints = other->paints = 0;
  const int made = table.source.cellsMade;
  table.source.cars[1] = "Mazda MX-5";
  table.view.reloadRows({{0, 1}});
  uitest::pumpEvents(50);
  EXPECT_EQ(table.text({0, 1}), "Mazda MX-5");
  EXPECT_EQ(table.view.cellForRow({0, 1}), reloaded) << "the same cell is reused for the row";
  EXPECT_EQ(table.source.cellsMade, made);
  EXPECT_GE(reloaded->paints, 1);
  EXPECT_EQ(other->paints, 0);
}

TEST(Table, ReloadDataReusesCellsByIdentifier) {
  Table table;
  const int made = table.source.cellsMade;
  table.view.reloadData();
  table.view.reloadData();
  EXPECT_EQ(table.source.cellsMade, made);
}

TEST(Table, AnimatedBatchEndsWithTheRowsInPlace) {
  Table table;
  setAnimationsEnabled(true);
  TableCell* saab = table.view.cellForRow({0, 0});
  table.source.cars.removeFirst();
  table.source.cars << "Volvo";
  table.view.beginUpdates();
  table.view.deleteRows({{0, 0}}, RowAnimation::Top);
  table.view.insertRows({{0, 1}}, RowAnimation::Left);
  table.view.endUpdates();
  uitest::pumpEvents(600);
  setAnimationsEnabled(false);
  EXPECT_EQ(table.view.numberOfRows(0), 2);
  EXPECT_EQ(table.text({0, 0}), "Mazda");
  EXPECT_EQ(table.text({0, 1}), "Volvo");
  EXPECT_EQ(table.view.rectForRow({0, 0}), QRect(0, 40, 320, 75));
  EXPECT_EQ(table.view.rectForRow({0, 1}), QRect(0, 115, 320, 75));
  EXPECT_TRUE(table.view.cellForRow({0, 1}) == saab || !saab->isVisible()) << "the deleted row's cell is gone or reused";
}

TEST(Table, ArrowKeysMoveTheFocusRingAcrossSectionsAndReturnOpensTheRow) {
  Table table;
  table.view.setFocus();
  uitest::pumpEvents();
  ASSERT_EQ(table.view.currentRow(), IndexPath({0, 0}));
  EXPECT_FALSE(table.view.cellForRow({0, 0})->hasFocusRing()) << "no ring before the keyboard is used";

  for (int i = 0; i < 3; ++i) QTest::keyClick(&table.view, Qt::Key_Down);
  EXPECT_EQ(table.view.currentRow(), IndexPath({1, 1})) << "the ring crosses into the next section";
  EXPECT_FALSE(table.view.cellForRow({0, 0})->hasFocusRing());
  EXPECT_TRUE(table.view.cellForRow({1, 1})->hasFocusRing());
  QTest::keyClick(&table.view, Qt::Key_End);
  EXPECT_EQ(table.view.currentRow(), IndexPath({1, 2}));
  QTest::keyClick(&table.view, Qt::Key_Down);
  EXPECT_EQ(table.view.currentRow(), IndexPath({1, 2})) << "the last row stays current";

  QTest::keyClick(&table.view, Qt::Key_Return);
  QTest::keyClick(&table.view, Qt::Key_Up);
  QTest::keyClick(&table.view, Qt::Key_Space);
  EXPECT_EQ(table.source.selected, QList<IndexPath>({{1, 2}, {1, 1}}));
  EXPECT_TRUE(table.view.cellForRow({1, 1})->isHighlighted());
  EXPECT_FALSE(table.view.cellForRow({1, 2})->isHighlighted());

  table.view.clearFocus();
  EXPECT_FALSE(table.view.cellForRow({1, 1})->hasFocusRing()) << "the ring shows only with the focus";
  table.view.setFocus(Qt::TabFocusReason);
  uitest::pumpEvents();
  EXPECT_TRUE(table.view.cellForRow({1, 1})->hasFocusRing()) << "focus by Tab shows it at once";
  ASSERT_TRUE(uitest::clickRow(&table.view, {1, 0}));
  table.view.clearFocus();
  table.view.setFocus(Qt::TabFocusReason);  // as when a screen pushed after a click hands on the focus
  uitest::pumpEvents();
  EXPECT_FALSE(table.view.cellForRow(*table.view.currentRow())->hasFocusRing()) << "after a click, focus moved on its own shows none";
}

TEST(Table, ReturnOnARowThatCannotBeSelectedDoesNothing) {
  Table table;
  table.setEditing(true);  // the cars' rows cannot be selected while editing
  table.view.setFocus();
  uitest::pumpEvents();
  table.view.setCurrentRow({0, 1});
  QTest::keyClick(&table.view, Qt::Key_Return);
  EXPECT_TRUE(table.source.selected.isEmpty());
}

TEST(Table, DraggingWithTheMouseScrollsAndSelectsNothing) {
  Table table;
  table.source.cars = QStringList(12, QStringLiteral("Car"));
  table.view.reloadData();
  uitest::pumpEvents();
  // Through the window, as the pointer's events come: they reach the row under it.
  QWindow* window = table.view.windowHandle();
  QPoint at(160, 400);
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  for (int step = 0; step < 12; ++step) {
    at.ry() -= 25;
    QTest::mouseMove(window, at);
    uitest::pumpEvents(15);
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, at);
  ASSERT_TRUE(uitest::waitUntil([&] { return table.view.verticalScrollBar()->value() > 150; }));
  EXPECT_TRUE(table.source.selected.isEmpty()) << "a drag is no click";
  for (int row = 0; row < table.view.numberOfRows(0); ++row) {
    EXPECT_FALSE(table.view.cellForRow({0, row})->isHighlighted()) << "row " << row << " stayed pressed";
  }
}

// Where the phone had a swipe: a right-click, a long press, the menu key or Delete offer
// "Delete" for the rows the source lets go that way.
TEST(Table, ARowsMenuOffersDeleteWhereTheScreenAllowsIt) {
  auto chooseDelete = [](Table& table) {
    auto* menu = table.view.findChild<QMenu*>();
    if (!menu || !menu->isVisible() || menu->actions().size() != 1) return false;
    EXPECT_EQ(menu->actions().front()->text(), "Delete");
    menu->actions().front()->trigger();
    menu->close();
    uitest::pumpEvents();
    return true;
  };
  QPoint carRow(160, 40 + 75 + 37);  // the second car
  {
    Table table;
    QTest::mouseClick(table.view.windowHandle(), Qt::RightButton, {}, carRow);
    EXPECT_FALSE(table.view.findChild<QMenu*>()) << "only where the source offers it";
  }
  Table table;
  table.source.deleteMenu = true;
  QTest::mouseClick(table.view.windowHandle(), Qt::RightButton, {}, carRow);
  ASSERT_TRUE(chooseDelete(table)) << "right-click";
  EXPECT_EQ(table.source.commits, (QList<std::pair<EditingStyle, IndexPath>>{{EditingStyle::Delete, {0, 1}}}));

  QTest::mousePress(table.view.windowHandle(), Qt::LeftButton, {}, QPoint(160, 77));
  ASSERT_TRUE(uitest::waitUntil([&] { return table.view.findChild<QMenu*>() != nullptr; })) << "long press";
  QTest::mouseRelease(table.view.windowHandle(), Qt::LeftButton, {}, QPoint(160, 77));
  EXPECT_TRUE(table.source.selected.isEmpty()) << "the release after a long press opens nothing";
  ASSERT_TRUE(chooseDelete(table));
  EXPECT_EQ(table.source.cars, QStringList());

  table.view.setFocus();
  table.view.setCurrentRow({1, 0});
  QTest::keyClick(&table.view, Qt::Key_Delete);
  EXPECT_EQ(table.source.commits.size(), 2) << "a settings row cannot be deleted";
}

namespace {
// Tiles as the dashboard has them: a section of 130-point rows with a 44-point one first, and
// a short section of two 44-point rows.
class TilesSource : public TableSource {
 public:
  int numberOfSections(TableView&) override { return 2; }
  int numberOfRows(TableView&, int section) override { return section == 0 ? 10 : 2; }
  TableCell* cellForRow(TableView&, IndexPath) override { return new TableCell; }
  qreal heightForRow(TableView&, IndexPath path) override { return path.section == 1 || path.row == 0 ? 44 : 130; }
};

struct Tiles {
  TilesSource source;
  TableView view;
  explicit Tiles(QSize size) {
    view.setColumnWidth(320);
    view.resize(size);
    view.setSource(&source);
    view.show();
    uitest::pumpEvents();
  }
};
}  // namespace

TEST(Table, ColumnsFillAWideTableWithEvenMarginsAndANarrowOneKeepsTheList) {
  Tiles wide({1000, 600});
  EXPECT_EQ(wide.view.columnCount(), 3);
  // (1000 - 3 × 320) / 4 = 10 points around each column; a line is as high as its highest row.
  EXPECT_EQ(wide.view.rectForRow({0, 0}), QRect(10, 0, 320, 130));
  EXPECT_EQ(wide.view.rectForRow({0, 2}), QRect(670, 0, 320, 130));
  EXPECT_EQ(wide.view.rectForRow({0, 3}), QRect(10, 130, 320, 130));
  EXPECT_EQ(wide.view.rectForRow({0, 9}), QRect(10, 390, 320, 130));
  // Two rows take two columns, centred: (1000 - 2 × 320) / 3 = 120.
  EXPECT_EQ(wide.view.rectForRow({1, 0}), QRect(120, 520, 320, 44));
  EXPECT_EQ(wide.view.rectForRow({1, 1}), QRect(560, 520, 320, 44));

  for (int width : {320, 639}) {
    SCOPED_TRACE(width);
    Tiles narrow({width, 600});
    EXPECT_EQ(narrow.view.columnCount(), 1);
    EXPECT_EQ(narrow.view.rectForRow({0, 1}), QRect(0, 44, width, 130));
  }
}

TEST(Table, VisibleRowsAreEveryColumnOfTheLinesInView) {
  Tiles wide({1000, 300});
  EXPECT_EQ(wide.view.indexPathsForVisibleRows(),
            QList<IndexPath>({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}));
  wide.view.verticalScrollBar()->setValue(wide.view.verticalScrollBar()->maximum());  // 264: lines from 260
  EXPECT_EQ(wide.view.indexPathsForVisibleRows(), QList<IndexPath>({{0, 6}, {0, 7}, {0, 8}, {0, 9}, {1, 0}, {1, 1}}));

  Tiles list({320, 300});
  EXPECT_EQ(list.view.indexPathsForVisibleRows(), QList<IndexPath>({{0, 0}, {0, 1}, {0, 2}}));
  list.view.verticalScrollBar()->setValue(180);
  EXPECT_EQ(list.view.indexPathsForVisibleRows(), QList<IndexPath>({{0, 2}, {0, 3}, {0, 4}}));
}

TEST(Table, InColumnsUpAndDownMoveALineAndLeftAndRightARow) {
  Tiles wide({1000, 600});
  wide.view.setFocus();
  uitest::pumpEvents();
  ASSERT_EQ(wide.view.currentRow(), IndexPath({0, 0}));
  const std::pair<Qt::Key, IndexPath> steps[] = {
      {Qt::Key_Right, {0, 1}}, {Qt::Key_Down, {0, 4}}, {Qt::Key_Down, {0, 7}},
      {Qt::Key_Down, {0, 9}},  // the last line's only row
      {Qt::Key_Down, {1, 0}},  // into the next section, nearest across
      {Qt::Key_Right, {1, 1}}, {Qt::Key_Down, {1, 1}},  // the last line stays
      {Qt::Key_Up, {0, 9}},    {Qt::Key_Left, {0, 8}},  {Qt::Key_Up, {0, 5}},
  };
  for (const auto& [key, expected] : steps) {
    QTest::keyClick(&wide.view, key);
    EXPECT_EQ(wide.view.currentRow(), expected) << QKeySequence(key).toString().toStdString();
  }
  EXPECT_TRUE(wide.view.cellForRow({0, 5})->hasFocusRing());
}
