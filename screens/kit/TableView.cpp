#include "screens/kit/TableView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/Log.h"
#include "platform/qt/Translations.h"
#include "screens/kit/Animation.h"
#include "screens/kit/TableSource.h"

namespace {
constexpr int kGroupInset = 10;

// A thin scroll indicator over the rows' right edge, so rows keep the full width.
void styleIndicator(QScrollBar* bar) {
  bar->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 0 2px 0; }"
      "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 90); border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}
// Whether the last press came from the keyboard rather than a pointer: focus that moves by
// itself (a screen pushed after a click hands it on "by Tab") must not show the ring.
class InputKindWatch : public QObject {
 public:
  static bool lastPressWasKey() {
    static InputKindWatch* watch = [] {
      auto* created = new InputKindWatch(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(created);
      return created;
    }();
    return watch->_key;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: _key = true; break;
      case QEvent::MouseButtonPress:
      case QEvent::TouchBegin: _key = false; break;
      default: break;
    }
    return false;
  }

 private:
  using QObject::QObject;
  bool _key = false;
};

}  // namespace

TableView::TableView(TableStyle style, QWidget* parent)
    : QScrollArea(parent), _style(style), _content(new QWidget), _longPress(new QTimer(this)) {
  _longPress->setSingleShot(true);
  _longPress->setInterval(600);
  connect(_longPress, &QTimer::timeout, this, [this] {
    TableCell* cell = _pressedCell;
    auto path = cell ? indexPathForCell(cell) : std::nullopt;
    if (!path || !canDeleteRow(*path)) return;
    cancelPress();  // the release that follows opens nothing
    offerDelete(*path, cell->mapToGlobal(cell->rect().center()));
  });
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  _content->setAttribute(Qt::WA_TranslucentBackground);
  setWidget(_content);
  setBackgroundColor(Qt::transparent);
  // The indicator floats over the rows and follows the hidden scroll bar.
  auto* indicator = new QScrollBar(Qt::Vertical, this);
  styleIndicator(indicator);
  indicator->hide();
  QScrollBar* real = verticalScrollBar();
  connect(real, &QScrollBar::rangeChanged, indicator, [indicator, this](int min, int max) {
    indicator->setRange(min, max);
    indicator->setPageStep(viewport()->height());
    indicator->setVisible(max > min);
  });
  connect(real, &QScrollBar::valueChanged, indicator, &QScrollBar::setValue);
  connect(real, &QScrollBar::valueChanged, this, &TableView::visibleRowsChanged);
  connect(indicator, &QScrollBar::valueChanged, real, &QScrollBar::setValue);
  setProperty("scrollIndicator", QVariant::fromValue(static_cast<QObject*>(indicator)));
  // A finger drags the rows directly; a mouse drag does too (its scroller sits on the
  // table itself, since one target takes one kind of gesture).
  QScroller::grabGesture(viewport(), QScroller::TouchGesture);
  QScroller::grabGesture(this, QScroller::LeftMouseButtonGesture);
  // A press reaches the row at once (it highlights, and a click opens it as before);
  // only a drag past the threshold turns into scrolling.
  QScrollerProperties properties = QScroller::scroller(this)->scrollerProperties();
  properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
  QScroller::scroller(this)->setScrollerProperties(properties);
  for (QScroller* scroller : {QScroller::scroller(this), QScroller::scroller(viewport())}) {
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
      if (state == QScroller::Dragging) cancelPress();
    });
  }
  setFocusPolicy(Qt::StrongFocus);
  InputKindWatch::lastPressWasKey();  // watching from the first table on
}

TableView::~TableView() = default;

void TableView::setSource(TableSource* source) {
  // Loaded on first need: a table screen sets itself as source while it is still
  // being built.
  _source = source;
  _loaded = false;
}

void TableView::ensureLoaded() const {
  if (!_loaded && _source) const_cast<TableView*>(this)->reloadData();
}

void TableView::showEvent(QShowEvent* event) {
  ensureLoaded();
  QScrollArea::showEvent(event);
}

void TableView::setBackgroundColor(const QColor& colour) {
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, colour);
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(colour.alpha() > 0);
  setAttribute(Qt::WA_TranslucentBackground, colour.alpha() == 0);
}

// --- loading from the source ------------------------------------------------

void TableView::adopt(TableCell* cell, IndexPath path) {
  if (!cell) return;  // a cell its screen deleted: the row stays empty until reloaded
  if (cell->parentWidget() != _content) {
    cell->setParent(_content);
    wireCell(cell);
  }
  _spareCells.removeAll(cell);
  EditingStyle style = EditingStyle::None;
  bool indent = true;
  if (_editing && _source->canEditRow(*this, path)) {
    style = _source->editingStyleForRow(*this, path);
    indent = _source->shouldIndentWhileEditing(*this, path);
  } else if (_editing) {
    indent = _source->shouldIndentWhileEditing(*this, path);
  }
  cell->setEditing(_editing, style, indent);
  cell->setHighlighted(_selected && *_selected == path);
  cell->setFocusRing(ringShown() && _current && *_current == path);
  cell->layoutContent();  // its texts may have changed since
  cell->show();
}

TableView::Row TableView::loadRow(IndexPath path) {
  Row row;
  row.height = _source->heightForRow(*this, path);
  row.cell = _source->cellForRow(*this, path);
  if (!row.cell) {
    LOG_ERROR("The table's source gave no cell for row %d of section %d", path.row, path.section);
    row.cell = new TableCell;
  }
  adopt(row.cell, path);
  return row;
}

TableView::Section TableView::loadSection(int section) {
  Section loaded;
  loaded.header = _source->viewForHeader(*this, section);
  loaded.headerHeight = _source->heightForHeader(*this, section);
  loaded.footer = _source->viewForFooter(*this, section);
  loaded.footerHeight = _source->heightForFooter(*this, section);
  for (QWidget* view : {loaded.header.data(), loaded.footer.data()}) {
    if (!view) continue;
    view->setParent(_content);
    view->show();
  }
  const int rows = std::max(0, _source->numberOfRows(*this, section));
  for (int row = 0; row < rows; ++row) loaded.rows.push_back(loadRow({section, row}));
  return loaded;
}

void TableView::retireUnused(const QList<QWidget*>& before) {
  std::set<QWidget*> shown;
  for (const Section& section : _sections) {
    shown.insert(section.header);
    shown.insert(section.footer);
    for (const Row& row : section.rows) shown.insert(row.cell);
  }
  for (QWidget* widget : before) {
    if (!widget || shown.count(widget)) continue;
    widget->hide();
    if (auto* cell = qobject_cast<TableCell*>(widget); cell && !cell->reuseIdentifier().isEmpty() &&
                                                         !_spareCells.contains(cell)) {
      _spareCells.append(cell);
    }
  }
}

void TableView::reloadData() {
  _loaded = true;
  QList<QWidget*> before;
  for (const Section& section : _sections) {
    before << section.header << section.footer;
    for (const Row& row : section.rows) {
      before << row.cell;
      // Every cell may be handed out again while the table reloads.
      if (row.cell && !row.cell->reuseIdentifier().isEmpty() && !_spareCells.contains(row.cell)) {
        _spareCells.append(row.cell);
      }
    }
  }
  _sections.clear();
  if (_source) {
    const int sections = std::max(0, _source->numberOfSections(*this));
    for (int section = 0; section < sections; ++section) _sections.push_back(loadSection(section));
  }
  if (_selected && (_selected->section >= numberOfSections() || _selected->row >= numberOfRows(_selected->section))) {
    _selected.reset();
  }
  if (_current && (_current->section >= numberOfSections() || _current->row >= numberOfRows(_current->section))) {
    _current.reset();
  }
  retireUnused(before);
  layoutRows(false);
}

void TableView::reloadRows(const QList<IndexPath>& paths, RowAnimation) {
  if (!_source) return;
  if (!_loaded) return reloadData();
  bool heightsChanged = false;
  QList<QWidget*> before;
  for (IndexPath path : paths) {
    if (path.section < 0 || path.section >= numberOfSections() || path.row < 0 || path.row >= numberOfRows(path.section)) {
      LOG_ERROR("Row %d of section %d is not in the table; nothing reloaded", path.row, path.section);
      continue;
    }
    Row& row = _sections[static_cast<std::size_t>(path.section)].rows[static_cast<std::size_t>(path.row)];
    QPointer<TableCell> old = row.cell;
    if (old && !old->reuseIdentifier().isEmpty() && !_spareCells.contains(old)) _spareCells.append(old);
    const qreal oldHeight = row.height;
    row = loadRow(path);
    heightsChanged = heightsChanged || row.height != oldHeight;
    if (old != row.cell) {
      before << old;
      heightsChanged = true;  // the new cell needs its place
    } else {
      _spareCells.removeAll(row.cell);
      row.cell->update();  // only this row repaints
    }
  }
  retireUnused(before);
  if (heightsChanged) layoutRows(false);
}

// --- batched row changes ----------------------------------------------------

void TableView::beginUpdates() { ++_updateDepth; }

void TableView::insertRows(const QList<IndexPath>& paths, RowAnimation animation) {
  for (IndexPath path : paths) _pending.push_back({true, path, animation});
  if (_updateDepth == 0) endUpdatesNow();
}

void TableView::deleteRows(const QList<IndexPath>& paths, RowAnimation animation) {
  for (IndexPath path : paths) _pending.push_back({false, path, animation});
  if (_updateDepth == 0) endUpdatesNow();
}

void TableView::endUpdates() {
  if (_updateDepth > 0) --_updateDepth;
  if (_updateDepth == 0) endUpdatesNow();
}

void TableView::endUpdatesNow() {
  std::vector<PendingChange> changes;
  changes.swap(_pending);
  if (changes.empty() || !_source) return;
  if (!_loaded) return reloadData();
  // Deletions name rows as they were, insertions rows as they will be.
  const int sections = _source->numberOfSections(*this);
  if (sections != numberOfSections()) {
    LOG_ERROR("The table's sections changed inside a row update (%d, was %d); reloading", sections, numberOfSections());
    reloadData();
    return;
  }
  std::map<QWidget*, QRect> oldPlaces;
  for (const Section& section : _sections) {
    for (const Row& row : section.rows) {
      if (row.cell) oldPlaces[row.cell] = row.cell->geometry();
    }
  }
  std::vector<std::pair<QPointer<TableCell>, RowAnimation>> leaving, arriving;
  for (int s = 0; s < sections; ++s) {
    Section& section = _sections[static_cast<std::size_t>(s)];
    std::set<int> deleted, inserted;
    std::map<int, RowAnimation> animations;
    for (const PendingChange& change : changes) {
      if (change.path.section != s) continue;
      (change.insert ? inserted : deleted).insert(change.path.row);
      if (change.insert) animations[change.path.row] = change.animation;
      else if (change.path.row >= 0 && change.path.row < static_cast<int>(section.rows.size())) {
        leaving.emplace_back(section.rows[static_cast<std::size_t>(change.path.row)].cell, change.animation);
      }
    }
    std::vector<Row> kept;
    for (int row = 0; row < static_cast<int>(section.rows.size()); ++row) {
      if (!deleted.count(row)) kept.push_back(section.rows[static_cast<std::size_t>(row)]);
    }
    const int expected = static_cast<int>(kept.size() + inserted.size());
    const int now = _source->numberOfRows(*this, s);
    if (expected != now) {
      LOG_ERROR("Section %d has %d rows after the update, not the %d its changes give; reloading", s, now, expected);
      reloadData();
      return;
    }
    std::vector<Row> rows;
    std::size_t next = 0;
    for (int row = 0; row < now; ++row) {
      if (inserted.count(row)) {
        Row loaded = loadRow({s, row});
        arriving.emplace_back(loaded.cell, animations[row]);
        rows.push_back(loaded);
      } else {
        Row keep = kept[next++];
        keep.height = _source->heightForRow(*this, {s, row});
        adopt(keep.cell, {s, row});
        rows.push_back(keep);
      }
    }
    section.rows = rows;
    section.headerHeight = _source->heightForHeader(*this, s);
    // A footer the section no longer has must not stay drawn (and clickable) where it was.
    QPointer<QWidget> previousFooter = section.footer;
    section.footer = _source->viewForFooter(*this, s);
    section.footerHeight = _source->heightForFooter(*this, s);
    if (previousFooter && previousFooter != section.footer) previousFooter->hide();
    if (section.footer) {
      section.footer->setParent(_content);
      section.footer->show();
    }
  }
  _selected.reset();
  layoutRows(false);
  if (!animationsEnabled() || !isVisible()) {
    for (auto& [cell, animation] : leaving) {
      if (cell && !indexPathForCell(cell)) cell->hide();
    }
    retireLeaving(leaving);
    return;
  }
  animateChanges(oldPlaces, leaving, arriving);
}

void TableView::retireLeaving(const std::vector<std::pair<QPointer<TableCell>, RowAnimation>>& leaving) {
  QList<QWidget*> gone;
  for (const auto& entry : leaving) gone << entry.first;
  retireUnused(gone);
}

void TableView::animateChanges(const std::map<QWidget*, QRect>& oldPlaces,
                               const std::vector<std::pair<QPointer<TableCell>, RowAnimation>>& leaving,
                               const std::vector<std::pair<QPointer<TableCell>, RowAnimation>>& arriving) {
  auto* group = new QParallelAnimationGroup(this);
  auto animate = [group](QWidget* widget, QRect from, QRect to) {
    auto* move = new QPropertyAnimation(widget, "geometry", group);
    move->setDuration(kSlideDurationMs);
    move->setEasingCurve(QEasingCurve::InOutQuad);
    move->setStartValue(from);
    move->setEndValue(to);
  };
  auto offset = [this](QRect place, RowAnimation animation) {
    switch (animation) {
      case RowAnimation::Left: return place.translated(-_content->width(), 0);
      case RowAnimation::Right: return place.translated(_content->width(), 0);
      case RowAnimation::Top:
      case RowAnimation::Bottom:
      case RowAnimation::Fade:
      case RowAnimation::None: return QRect(place.topLeft(), QSize(place.width(), 0));
    }
    return place;
  };
  for (const auto& [widget, place] : oldPlaces) {
    auto* cell = qobject_cast<TableCell*>(widget);
    if (!cell || !indexPathForCell(cell)) continue;
    if (place != cell->geometry()) animate(cell, place, cell->geometry());
  }
  for (const auto& [cell, animation] : arriving) {
    if (cell) animate(cell, offset(cell->geometry(), animation == RowAnimation::Left ? RowAnimation::Right
                                                 : animation == RowAnimation::Right ? RowAnimation::Left
                                                                                   : animation),
                      cell->geometry());
  }
  for (const auto& [cell, animation] : leaving) {
    if (!cell || indexPathForCell(cell)) continue;
    cell->show();
    cell->raise();
    QRect place = oldPlaces.count(cell) ? oldPlaces.at(cell) : cell->geometry();
    animate(cell, place, offset(place, animation));
  }
  connect(group, &QAbstractAnimation::finished, this, [this, leaving] {
    for (const auto& entry : leaving) {
      if (entry.first && !indexPathForCell(entry.first)) entry.first->hide();
    }
    retireLeaving(leaving);
    layoutRows(false);
  });
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- layout -------------------------------------------------------------------

void TableView::layoutRows(bool) {
  const int width = viewport()->width();
  const bool grouped = _style == TableStyle::Grouped;
  const int rowX = grouped ? kGroupInset : 0;
  const int rowWidth = grouped ? std::max(0, width - 2 * kGroupInset) : width;
  qreal y = 0;
  auto place = [&](QWidget* view, qreal height, int x, int w) {
    if (view) view->setGeometry(x, qRound(y), w, qRound(y + height) - qRound(y));
    y += height;
  };
  _columns = _columnWidth > 0 ? std::max(1, width / _columnWidth) : 1;
  if (_tableHeader) place(_tableHeader, _tableHeader->height(), 0, width);
  for (Section& section : _sections) {
    place(section.header, section.headerHeight, 0, width);
    if (_columns > 1) {
      y = placeRowsInColumns(section, y, width);
    } else {
      for (std::size_t i = 0; i < section.rows.size(); ++i) {
        Row& row = section.rows[i];
        if (row.cell) {
          row.cell->setGroupPosition(i == 0, i + 1 == section.rows.size(), grouped);
          row.cell->setInColumns(false);
        }
        place(row.cell, row.height, rowX, rowWidth);
      }
    }
    place(section.footer, section.footerHeight, 0, width);
  }
  if (_tableFooter) place(_tableFooter, _tableFooter->height(), 0, width);
  _content->resize(width, std::max(qRound(y), viewport()->height()));
  emit visibleRowsChanged();
}

// A row of no height takes no place in a line.
qreal TableView::placeRowsInColumns(Section& section, qreal top, int width) {
  std::vector<Row*> shown;
  for (Row& row : section.rows) {
    if (row.height > 0) shown.push_back(&row);
    else if (row.cell) row.cell->setGeometry(0, qRound(top), width, 0);
  }
  const auto columns = std::min(static_cast<std::size_t>(_columns), shown.size());
  if (columns == 0) return top;
  const int gap = (width - static_cast<int>(columns) * _columnWidth) / (static_cast<int>(columns) + 1);
  qreal y = top;
  for (std::size_t start = 0; start < shown.size(); start += columns) {
    const std::size_t end = std::min(start + columns, shown.size());
    qreal lineHeight = 0;
    for (std::size_t i = start; i < end; ++i) lineHeight = std::max(lineHeight, shown[i]->height);
    for (std::size_t i = start; i < end; ++i) {
      if (!shown[i]->cell) continue;
      const int x = gap + static_cast<int>(i - start) * (_columnWidth + gap);
      shown[i]->cell->setGroupPosition(true, true, _style == TableStyle::Grouped);
      shown[i]->cell->setInColumns(true);
      shown[i]->cell->setGeometry(x, qRound(y), _columnWidth, qRound(y + lineHeight) - qRound(y));
    }
    y += lineHeight;
  }
  return y;
}

void TableView::setColumnWidth(int width) {
  _columnWidth = std::max(0, width);
  layoutRows(false);
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
  const QRect visible(-_content->pos(), viewport()->size());
  QList<IndexPath> paths;
  for (int s = 0; s < numberOfSections(); ++s) {
    for (int r = 0; r < numberOfRows(s); ++r) {
      TableCell* cell = cellForRow({s, r});
      if (cell && !cell->isHidden() && cell->geometry().intersects(visible)) paths.append({s, r});
    }
  }
  return paths;
}

void TableView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (auto* indicator = qobject_cast<QScrollBar*>(property("scrollIndicator").value<QObject*>())) {
    indicator->setGeometry(width() - 7, 0, 6, height());
    indicator->raise();
  }
  layoutRows(false);
}

// --- editing and selection ----------------------------------------------------

void TableView::setEditing(bool editing, bool) {
  if (_editing == editing) return;
  _editing = editing;
  if (!_loaded) return;
  applyEditing();
}

void TableView::applyEditing() {
  if (!_source) return;
  for (int s = 0; s < numberOfSections(); ++s) {
    for (int r = 0; r < numberOfRows(s); ++r) {
      if (TableCell* cell = cellForRow({s, r})) adopt(cell, {s, r});
    }
  }
}

void TableView::wireCell(TableCell* cell) {
  connect(cell, &TableCell::pressed, this, [this, cell] { rowPressed(cell); });
  connect(cell, &TableCell::released, this, [this, cell](bool inside) { rowReleased(cell, inside); });
  connect(cell, &TableCell::editingControlClicked, this, [this, cell] {
    auto path = indexPathForCell(cell);
    if (!path || !_source) return;
    if (cell->editingStyle() == EditingStyle::Insert) _source->commitEditing(*this, EditingStyle::Insert, *path);
    else if (cell->editingStyle() == EditingStyle::Delete) cell->showDeleteConfirmation(true);
  });
  connect(cell, &TableCell::deleteConfirmed, this, [this, cell] {
    auto path = indexPathForCell(cell);
    if (path && _source) _source->commitEditing(*this, EditingStyle::Delete, *path);
  });
}

bool TableView::isSelectable(IndexPath path) {
  if (!_source || (_editing && !_allowsSelectionDuringEditing)) return false;
  return _source->willSelectRow(*this, path);
}

void TableView::rowPressed(TableCell* cell) {
  auto path = indexPathForCell(cell);
  if (!path || !isSelectable(*path)) return;
  _pressedCell = cell;
  cell->setHighlighted(true);
  _longPress->start();
}

void TableView::cancelPress() {
  _longPress->stop();
  TableCell* cell = std::exchange(_pressedCell, nullptr);
  if (!cell) return;
  auto path = indexPathForCell(cell);
  cell->setHighlighted(_selected && path && *_selected == *path);
}

void TableView::rowReleased(TableCell* cell, bool inside) {
  if (_pressedCell != cell) return;
  _pressedCell = nullptr;
  _longPress->stop();
  auto path = indexPathForCell(cell);
  if (!path || !inside) {
    cell->setHighlighted(_selected && path && *_selected == *path);
    return;
  }
  if (_selected && *_selected != *path) {
    if (TableCell* previous = cellForRow(*_selected)) previous->setHighlighted(false);
  }
  _selected = *path;
  _source->didSelectRow(*this, *path);
}

// --- keyboard -------------------------------------------------------------------

std::optional<IndexPath> TableView::rowAfter(std::optional<IndexPath> from, int step) const {
  std::vector<IndexPath> rows;
  for (int s = 0; s < numberOfSections(); ++s) {
    for (int r = 0; r < numberOfRows(s); ++r) rows.push_back({s, r});
  }
  if (rows.empty()) return std::nullopt;
  if (!from) return step < 0 ? rows.back() : rows.front();
  auto at = std::find(rows.begin(), rows.end(), *from);
  const long index = at == rows.end() ? 0 : at - rows.begin();
  const long last = static_cast<long>(rows.size()) - 1;
  return rows[static_cast<std::size_t>(std::clamp(index + step, 0L, last))];
}

std::optional<IndexPath> TableView::rowInNextLine(IndexPath from, bool down) const {
  TableCell* current = cellForRow(from);
  if (!current) return std::nullopt;
  const QRect at = current->geometry();
  std::optional<IndexPath> best;
  int bestLine = 0, bestDistance = 0;
  for (int s = 0; s < numberOfSections(); ++s) {
    for (int r = 0; r < numberOfRows(s); ++r) {
      TableCell* cell = cellForRow({s, r});
      if (!cell || cell->height() == 0) continue;
      const QRect place = cell->geometry();
      if (down ? place.top() <= at.bottom() : place.bottom() >= at.top()) continue;
      const int line = down ? place.top() : -place.top();  // the nearest line first
      const int distance = std::abs(place.center().x() - at.center().x());
      if (!best || line < bestLine || (line == bestLine && distance < bestDistance)) {
        best = IndexPath{s, r};
        bestLine = line;
        bestDistance = distance;
      }
    }
  }
  return best;
}

void TableView::setCurrentRow(IndexPath path) {
  if (_current) {
    if (TableCell* previous = cellForRow(*_current)) previous->setFocusRing(false);
  }
  _current = path;
  if (TableCell* cell = cellForRow(path)) {
    cell->setFocusRing(ringShown());
    ensureWidgetVisible(cell, 0, 0);
  }
}

void TableView::openRow(IndexPath path) {
  if (!isSelectable(path)) return;
  if (_selected && *_selected != path) {
    if (TableCell* previous = cellForRow(*_selected)) previous->setHighlighted(false);
  }
  _selected = path;
  if (TableCell* cell = cellForRow(path)) cell->setHighlighted(true);
  _source->didSelectRow(*this, path);
}

void TableView::showFocusRing(bool shown) {
  if (!_current) return;
  if (TableCell* cell = cellForRow(*_current)) cell->setFocusRing(shown);
}

void TableView::keyPressEvent(QKeyEvent* event) {
  const int page = std::max(1, viewport()->height() / 44);
  std::optional<int> step;
  switch (event->key()) {
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Down: step = 1; break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (_columns < 2) return QScrollArea::keyPressEvent(event);
      step = event->key() == Qt::Key_Left ? -1 : 1;
      break;
    case Qt::Key_PageUp: step = -page; break;
    case Qt::Key_PageDown: step = page; break;
    case Qt::Key_Home: step = -numberOfSections() * 1000; break;
    case Qt::Key_End: step = numberOfSections() * 1000; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      _keyboardInUse = true;
      if (_current) openRow(*_current);
      return event->accept();
    case Qt::Key_Delete:
      if (_current && canDeleteRow(*_current)) deleteRow(*_current);
      return event->accept();
    default: return QScrollArea::keyPressEvent(event);
  }
  _keyboardInUse = true;
  const bool byLine = _columns > 1 && _current && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down);
  // The last line keeps its row current, as the last row of a list does.
  auto next = byLine ? rowInNextLine(*_current, event->key() == Qt::Key_Down).value_or(*_current)
                     : rowAfter(_current, *step);
  if (next) setCurrentRow(*next);
  event->accept();
}

// --- deleting from a menu --------------------------------------------------------

bool TableView::canDeleteRow(IndexPath path) {
  return _source && !_editing && _source->canDeleteRowFromMenu(*this, path);
}

void TableView::deleteRow(IndexPath path) { _source->commitEditing(*this, EditingStyle::Delete, path); }

void TableView::offerDelete(IndexPath path, QPoint globalPosition) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The row is looked up again when chosen: the table may have changed meanwhile.
  QPointer<TableCell> cell = cellForRow(path);
  connect(menu->addAction(localized("Delete")), &QAction::triggered, this, [this, cell] {
    auto now = cell ? indexPathForCell(cell) : std::nullopt;
    if (now && canDeleteRow(*now)) deleteRow(*now);
  });
  menu->popup(globalPosition);
}

void TableView::contextMenuEvent(QContextMenuEvent* event) {
  std::optional<IndexPath> path;
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    path = _current;
    if (path) {
      if (TableCell* cell = cellForRow(*path)) at = cell->mapToGlobal(cell->rect().center());
    }
  } else {
    QWidget* under = viewport()->childAt(viewport()->mapFromGlobal(at));
    for (; under && under != viewport(); under = under->parentWidget()) {
      if (auto* cell = qobject_cast<TableCell*>(under)) {
        path = indexPathForCell(cell);
        break;
      }
    }
  }
  if (!path || !canDeleteRow(*path)) return event->ignore();
  offerDelete(*path, at);
  event->accept();
}

void TableView::focusInEvent(QFocusEvent* event) {
  QScrollArea::focusInEvent(event);
  if (!_current) _current = _selected ? _selected : rowAfter(std::nullopt, 1);
  // The ring is for keyboard users: a click or the window's first focus shows none.
  _keyboardInUse = (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
                   InputKindWatch::lastPressWasKey();
  showFocusRing(_keyboardInUse);
}

void TableView::focusOutEvent(QFocusEvent* event) {
  QScrollArea::focusOutEvent(event);
  _keyboardInUse = false;
  showFocusRing(false);
}

void TableView::selectRow(IndexPath path, bool) {
  if (_selected) deselectRow(*_selected, false);
  if (TableCell* cell = cellForRow(path)) {
    _selected = path;
    cell->setHighlighted(true);
  }
}

void TableView::deselectRow(IndexPath path, bool) {
  if (_selected && *_selected == path) _selected.reset();
  if (TableCell* cell = cellForRow(path)) cell->setHighlighted(false);
}

// --- queries --------------------------------------------------------------------

int TableView::numberOfSections() const {
  ensureLoaded();
  return static_cast<int>(_sections.size()); }

int TableView::numberOfRows(int section) const {
  ensureLoaded();
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(_sections[static_cast<std::size_t>(section)].rows.size());
}

TableCell* TableView::cellForRow(IndexPath path) const {
  if (path.row < 0 || path.row >= numberOfRows(path.section)) return nullptr;
  return _sections[static_cast<std::size_t>(path.section)].rows[static_cast<std::size_t>(path.row)].cell;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableCell* cell) const {
  for (int s = 0; s < numberOfSections(); ++s) {
    const auto& rows = _sections[static_cast<std::size_t>(s)].rows;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      if (rows[static_cast<std::size_t>(r)].cell == cell) return IndexPath{s, r};
    }
  }
  return std::nullopt;
}

QRect TableView::rectForRow(IndexPath path) const {
  TableCell* cell = cellForRow(path);
  return cell ? cell->geometry() : QRect();
}

QWidget* TableView::headerViewForSection(int section) const {
  return section >= 0 && section < numberOfSections() ? _sections[static_cast<std::size_t>(section)].header.data() : nullptr;
}

QWidget* TableView::footerViewForSection(int section) const {
  return section >= 0 && section < numberOfSections() ? _sections[static_cast<std::size_t>(section)].footer.data() : nullptr;
}

void TableView::setTableHeaderView(QWidget* view) {
  if (_tableHeader && _tableHeader != view) _tableHeader->hide();
  _tableHeader = view;
  if (view) {
    view->setParent(_content);
    view->show();
  }
  layoutRows(false);
}

void TableView::setTableFooterView(QWidget* view) {
  if (_tableFooter && _tableFooter != view) _tableFooter->hide();
  _tableFooter = view;
  if (view) {
    view->setParent(_content);
    view->show();
  }
  layoutRows(false);
}

TableCell* TableView::dequeueReusableCell(const QString& identifier) {
  for (auto it = _spareCells.begin(); it != _spareCells.end(); ++it) {
    if (*it && (*it)->reuseIdentifier() == identifier) {
      TableCell* cell = *it;
      _spareCells.erase(it);
      return cell;
    }
  }
  return nullptr;
}

void TableView::setBottomInset(int points) {
  setViewportMargins(0, 0, 0, std::max(0, points));
  layoutRows(false);
}

void TableView::scrollToRow(IndexPath path) {
  if (TableCell* cell = cellForRow(path)) ensureWidgetVisible(cell, 0, 0);
}
