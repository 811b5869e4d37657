// The localisation table on Qt's translator: keys are the English texts the screens
// show; the shipped English table ("drivanta_en.qm", built from translations/
// drivanta_en.ts) only rewords texts that name the phone ("iPhone Error" →
// "System Error"). Everything else, and everything when the file is missing or
// broken, shows the key.
#pragma once

#include <QString>
#include <filesystem>

// Loads the table (default: the resource folder's translations/drivanta_en.qm) and
// routes localizedString() through it. False, with one ERROR line, when the file
// cannot be loaded; the keys are shown then.
bool installTranslations(const std::filesystem::path& file = {});
// Drops the table again (keys shown).
void removeTranslations();

// The screens' lookup: localizedString() as a QString.
QString localized(const char* key);
QString localized(const QString& key);
// A key with "%n" in it, for `count`: the table gives the singular and plural forms
// ("%n Trouble Code Found"); without an entry the key shows with the number in it.
QString localizedCount(const char* key, int count);
