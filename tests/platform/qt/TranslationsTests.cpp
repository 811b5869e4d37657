// The English table rewords only the texts that name the phone; everything else,
// and everything when the table is broken, shows its key.
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

#include "app/Alerts.h"
#include "platform/qt/Translations.h"

TEST(Translations, TheEnglishTableShowsLinuxWordingForPhoneTexts) {
  ASSERT_TRUE(installTranslations());
  EXPECT_EQ(localized("iPhone Error"), "System Error");
  EXPECT_EQ(localized("iPhone could not open mail composer"), "This computer could not open the mail composer");
  EXPECT_EQ(localized("Dismiss"), "Dismiss") << "texts without an entry show their key";
  EXPECT_EQ(localized("My Cars"), "My Cars");
  removeTranslations();
  EXPECT_EQ(localized("iPhone Error"), "iPhone Error");
}

// The source text stays the Part's; the English table gives the singular its form.
TEST(Translations, CountedTextsTakeTheSingularFromTheTable) {
  ASSERT_TRUE(installTranslations());
  EXPECT_EQ(localizedCount("%n Trouble Codes Found", 1), "1 Trouble Code Found");
  EXPECT_EQ(localizedCount("%n Trouble Codes Found", 0), "0 Trouble Codes Found");
  EXPECT_EQ(localizedCount("%n Trouble Codes Found", 3), "3 Trouble Codes Found");
  removeTranslations();
  EXPECT_EQ(localizedCount("%n Trouble Codes Found", 1), "1 Trouble Codes Found") << "the key, with its number";
}

TEST(Translations, AppAlertsUseTheTable) {
  ASSERT_TRUE(installTranslations());
  auto presenter = std::make_shared<LoggingAlertPresenter>();
  Alerts::setPresenter(presenter);
  Alerts::showNSErrorAlert(PlatformError{-1, "NSURLErrorDomain", "The network is down"});
  Alerts::setPresenter(nullptr);
  removeTranslations();
  ASSERT_EQ(presenter->presented().size(), 1u);
  EXPECT_EQ(presenter->presented()[0].title, "System Error");
}

TEST(Translations, ABrokenOrMissingTableShowsTheKeys) {
  QTemporaryDir folder;
  const std::string broken = folder.filePath("broken.qm").toStdString();
  std::ofstream(broken) << "not a translation table";
  EXPECT_FALSE(installTranslations(broken));
  EXPECT_EQ(localized("iPhone Error"), "iPhone Error");
  EXPECT_FALSE(installTranslations(folder.filePath("missing.qm").toStdString()));
  EXPECT_EQ(localized("iPhone Error"), "iPhone Error");
}
