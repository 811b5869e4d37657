/*
 * Passes web and mail links to the desktop, logging and returning false when the scheme is refused
 * or opening fails.
 */
#include "platform/qt/DesktopLinks.h"

#include <QDesktopServices>

#include "platform/Log.h"
#include "platform/RatingPrompt.h"

bool openLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) {
    LOG_ERROR("Not opening %s: only web and mail addresses are opened", url.toString().toUtf8().constData());
    return false;
  }
  if (!QDesktopServices::openUrl(url)) {
    LOG_ERROR("The desktop could not open %s", url.toString().toUtf8().constData());
    return false;
  }
  return true;
}

QUrl ratingPageURL() { return QUrl(QStringLiteral(DRIVANTA_RATING_PAGE_URL)); }

void openRatingPage() {
  // Recorded first, so the answer counts even if the page fails to open.
  RatingPrompt::userAnswered();
  openLink(ratingPageURL());
}
