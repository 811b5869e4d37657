#include "screens/forms/FormRows.h"

#include "platform/qt/Translations.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/Label.h"
#include "screens/kit/TextField.h"
#include "screens/widgets/ShortTextEntryCell.h"

ShortTextEntryCell* makeFormRow(const char* identifier, const char* caption, const char* placeholder) {
  auto* cell = new ShortTextEntryCell(identifier);
  cell->textLabel()->setText(localized(caption));
  auto* field = cell->textField();
  field->setPlaceholderText(localized(placeholder));
  field->setAccessibleName(localized(caption));
  QObject::connect(field, &TextField::returnPressed, field, [field] { field->clearFocus(); });
  return cell;
}

void showDismissAlert(QWidget* over, const QString& title, const QString& message) {
  showAlert(over, AlertSpec{title, message, localized("Dismiss"), {}, {}, {}});
}
