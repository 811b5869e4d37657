// Links open on the desktop; the rating page is a link on a reserved domain.
#include <QDesktopServices>
#include <gtest/gtest.h>

#include "platform/qt/DesktopLinks.h"

namespace {
// Takes the place of xdg-open for the test's schemes.
class LinkRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  LinkRecorder() {
    QDesktopServices::setUrlHandler("https", this, "open");
    QDesktopServices::setUrlHandler("mailto", this, "open");
  }
  ~LinkRecorder() override {
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
  }
 public slots:
  void open(const QUrl& url) { opened << url; }
};
}  // namespace

TEST(DesktopLinks, WebAndMailLinksOpenOthersAreRefused) {
  LinkRecorder desktop;
  EXPECT_TRUE(openLink(QUrl("https://www.drivanta.invalid/help")));
  EXPECT_TRUE(openLink(QUrl("mailto:support@drivanta.invalid")));
  EXPECT_FALSE(openLink(QUrl("file:///etc/passwd")));
  EXPECT_FALSE(openLink(QUrl("javascript:alert(1)")));
  EXPECT_EQ(desktop.opened.size(), 2);
}

TEST(DesktopLinks, TheRatingPageIsOnAReservedDomainAndOpens) {
  LinkRecorder desktop;
  EXPECT_TRUE(ratingPageURL().host().endsWith(".invalid"));
  openRatingPage();
  ASSERT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(desktop.opened[0], ratingPageURL());
}

#include "DesktopLinksTests.moc"
