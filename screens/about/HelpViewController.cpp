#include "screens/about/HelpViewController.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/qt/Translations.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/WebPageView.h"

HelpViewController::HelpViewController() : _webView(new WebPageView(this)) {
  setTitle(localized("Help"));
  setRightBarItem(BarItem::system(BarItem::Kind::Done, [this] { exitHelpView(); }));
  _webView->setAccessibleName(localized("Help"));
}

void HelpViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  _webView->setGeometry(rect());
}

void HelpViewController::viewDidAppear(bool) {
  auto folder = paths::resourceFolder();
  auto page = readTextFile(folder / "gpHelp.html");
  if (!page) {
    LOG_ERROR("Could not read the help page %s", (folder / "gpHelp.html").c_str());
    _webView->clear();
    return;
  }
  _webView->loadHTML(QString::fromUtf8(page->data(), static_cast<qsizetype>(page->size())),
                     QString::fromStdString(folder.string()));
}

void HelpViewController::exitHelpView() {
  if (navigationController()) navigationController()->dismissModal(true);
}
