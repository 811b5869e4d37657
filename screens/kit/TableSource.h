// What a TableView asks its screen: the data source and the delegate in one
// interface; every call has a default except the row count and the cell.
// Heights are in points.
#pragma once

#include "screens/kit/IndexPath.h"
#include "screens/kit/TableCell.h"

class QWidget;
class TableView;

class TableSource {
 public:
  virtual ~TableSource() = default;

  virtual int numberOfSections(TableView& /*table*/) { return 1; }
  virtual int numberOfRows(TableView& table, int section) = 0;
  // The cell for a row: a new one, one kept by the screen, or
  // table.dequeueReusableCell(identifier). The table adopts it as its child.
  virtual TableCell* cellForRow(TableView& table, IndexPath path) = 0;
  virtual qreal heightForRow(TableView& /*table*/, IndexPath /*path*/) { return 44; }

  // Section headers and footers: a view (kept by the screen or made anew; the
  // table adopts it) and its height; none and 0 by default (grouped: 10).
  virtual QWidget* viewForHeader(TableView& /*table*/, int /*section*/) { return nullptr; }
  virtual qreal heightForHeader(TableView& table, int section);
  virtual QWidget* viewForFooter(TableView& /*table*/, int /*section*/) { return nullptr; }
  virtual qreal heightForFooter(TableView& table, int section);

  // Selection: false from willSelectRow makes the row unselectable (no highlight,
  // no didSelectRow).
  virtual bool willSelectRow(TableView& /*table*/, IndexPath /*path*/) { return true; }
  virtual void didSelectRow(TableView& /*table*/, IndexPath /*path*/) {}

  // Edit mode.
  virtual bool canEditRow(TableView& /*table*/, IndexPath /*path*/) { return true; }
  virtual EditingStyle editingStyleForRow(TableView& /*table*/, IndexPath /*path*/) { return EditingStyle::Delete; }
  virtual bool shouldIndentWhileEditing(TableView& /*table*/, IndexPath /*path*/) { return true; }
  // The user pressed "Delete" (after the delete control) or the insert control.
  virtual void commitEditing(TableView& /*table*/, EditingStyle /*style*/, IndexPath /*path*/) {}
  // Outside edit mode, the row's menu (right-click, long press, menu key, Delete) offers
  // "Delete", which commits as the delete control does. None offers it by default.
  virtual bool canDeleteRowFromMenu(TableView& /*table*/, IndexPath /*path*/) { return false; }
};
