#include "screens/kit/WebPageView.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/Log.h"

WebPageView::WebPageView(QWidget* parent) : QTextBrowser(parent) {
  setFrameShape(QFrame::NoFrame);
  setOpenExternalLinks(true);  // web links go to the desktop's browser
  setOpenLinks(true);
}

void WebPageView::loadHTML(const QString& html, const QString& baseFolder) {
  setSearchPaths({baseFolder});
  document()->setBaseUrl(QUrl::fromLocalFile(QDir(baseFolder).absolutePath() + QLatin1Char('/')));
  setHtml(html);
}

bool WebPageView::loadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    LOG_ERROR("Cannot read the page %s", path.toUtf8().constData());
    clear();
    return false;
  }
  loadHTML(QString::fromUtf8(file.readAll()), QFileInfo(path).absolutePath());
  return true;
}
