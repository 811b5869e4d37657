#include "screens/settings/ChoiceListController.h"

#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"

ChoiceListController::ChoiceListController(const QString& title, const QStringList& choices, int selected,
                                           std::function<void(int)> chosen)
    : TableScreen(TableStyle::Grouped), _choices(choices), _selected(selected), _chosen(std::move(chosen)) {
  setTitle(title);
}

int ChoiceListController::numberOfRows(TableView&, int) { return static_cast<int>(_choices.size()); }

TableCell* ChoiceListController::cellForRow(TableView& table, IndexPath path) {
  auto* cell = table.dequeueReusableCell("ChoiceCell");
  if (!cell) cell = new TableCell(CellStyle::Default, "ChoiceCell");
  cell->textLabel()->setText(_choices.value(path.row));
  cell->setAccessory(path.row == _selected ? Accessory::Checkmark : Accessory::None);
  return cell;
}

void ChoiceListController::didSelectRow(TableView& table, IndexPath path) {
  table.deselectRow(path, false);
  _selected = path.row;
  if (_chosen) _chosen(path.row);
  if (navigationController()) navigationController()->popScreen(true);
}
