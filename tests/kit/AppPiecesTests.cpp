// Pieces of the application window: its size, the rating question and the help page view.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/qt/DesktopLinks.h"
#include "screens/app/RatingAlert.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/Screen.h"
#include "screens/kit/WebPageView.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {
class PageRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  PageRecorder() { QDesktopServices::setUrlHandler("https", this, "open"); }
  ~PageRecorder() override { QDesktopServices::unsetUrlHandler("https"); }
 public slots:
  void open(const QUrl& url) { opened << url; }
};
}  // namespace

// Two panes where the screen has room for them with a margin, else the smallest canvas;
// never smaller than that.
TEST(WindowSize, OpensWideWhereItFitsAndKeepsItsMinimum) {
  EXPECT_EQ(AppWindow::startingSize(QSize(1920, 1050)), QSize(1024, 640));
  EXPECT_EQ(AppWindow::startingSize(QSize(1366, 740)), QSize(1024, 640));
  EXPECT_EQ(AppWindow::startingSize(QSize(1024, 600)), QSize(320, 480));
  EXPECT_EQ(AppWindow::startingSize(QSize(800, 480)), QSize(320, 480));
  AppWindow window(new Screen);
  window.resize(200, 300);
  EXPECT_EQ(window.size(), QSize(320, 480));
}

TEST(RatingQuestion, RateOpensTheStorePageAndLaterAsksAgainSometime) {
  TemporaryHome home;
  PageRecorder desktop;
  QWidget window;
  window.resize(320, 480);
  window.show();
  askForRating(&window);
  ASSERT_NE(uitest::frontmostAlert(&window), nullptr);
  EXPECT_EQ(uitest::frontmostAlert(&window)->buttonTitles(), QStringList({"No, Thanks", "Rate Drivanta", "Remind Me Later"}));
  ASSERT_TRUE(uitest::pressAlertButton(&window, "Remind Me Later"));
  EXPECT_TRUE(desktop.opened.isEmpty());
  askForRating(&window);
  ASSERT_TRUE(uitest::pressAlertButton(&window, "Rate Drivanta"));
  ASSERT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(desktop.opened[0], ratingPageURL());
}

TEST(WebPageView, RelativeImagesAndLinksResolveBesideThePage) {
  QTemporaryDir folder;
  QFile page(folder.filePath("gpHelp.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><body><h1>Getting started</h1><img src=\"logo.png\"/></body></html>");
  page.close();
  WebPageView view;
  ASSERT_TRUE(view.loadFile(page.fileName()));
  EXPECT_TRUE(view.toPlainText().contains("Getting started"));
  EXPECT_EQ(view.searchPaths(), QStringList({QDir(folder.path()).absolutePath()}));
  EXPECT_EQ(view.document()->baseUrl(), QUrl::fromLocalFile(QDir(folder.path()).absolutePath() + "/"));
  EXPECT_FALSE(view.loadFile(folder.filePath("missing.html")));
  EXPECT_TRUE(view.toPlainText().isEmpty());
}

#include "AppPiecesTests.moc"
