// What the form screens (account, car entry, scanner settings) share: their text
// rows and their one-button alerts.
#pragma once

#include <QString>

class ShortTextEntryCell;
class QWidget;

// A row with its caption and placeholder (both localised), the caption as the
// field's accessible name, and Return ending the editing.
ShortTextEntryCell* makeFormRow(const char* identifier, const char* caption, const char* placeholder);

// An alert with one "Dismiss" button and no further action (texts already localised).
void showDismissAlert(QWidget* over, const QString& title, const QString& message);
