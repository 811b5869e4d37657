// Opening links on the desktop (xdg-open through QDesktopServices) and the rating
// prompt's store page, whose address is a build setting on a reserved domain.
#pragma once

#include <QString>
#include <QUrl>

// Only http, https and mailto addresses are handed to the desktop; false otherwise
// or when the desktop cannot open it (one ERROR line).
bool openLink(const QUrl& url);
QUrl ratingPageURL();
// Opens the rating page and tells the rating prompt that the user answered.
void openRatingPage();
