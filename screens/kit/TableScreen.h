// A screen that is one table filling its area and the table's source, like a
// table view controller: override the TableSource calls.
#pragma once

#include "screens/kit/Screen.h"
#include "screens/kit/TableSource.h"
#include "screens/kit/TableView.h"

class TableScreen : public Screen, public TableSource {
  Q_OBJECT
 public:
  explicit TableScreen(TableStyle style = TableStyle::Plain, QWidget* parent = nullptr);

  TableView* tableView() const { return _table; }
  // Passes editing on to the table.
  void setEditing(bool editing, bool animated) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TableView* _table;
};
