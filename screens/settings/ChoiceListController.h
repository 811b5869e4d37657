// A grouped list of choices with a tick on the current one; picking a row
// reports its index and goes back to the screen below.
#pragma once

#include <QStringList>
#include <functional>

#include "screens/kit/TableScreen.h"

class ChoiceListController : public TableScreen {
  Q_OBJECT
 public:
  ChoiceListController(const QString& title, const QStringList& choices, int selected, std::function<void(int)> chosen);

  int numberOfRows(TableView& table, int section) override;
  TableCell* cellForRow(TableView& table, IndexPath path) override;
  void didSelectRow(TableView& table, IndexPath path) override;

 private:
  QStringList _choices;
  int _selected;
  std::function<void(int)> _chosen;
};
