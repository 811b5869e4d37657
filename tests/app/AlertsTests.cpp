#include <gtest/gtest.h>

#include <functional>

#include "app/Alerts.h"
#include "platform/Localization.h"
#include "tests/support/TestSupport.h"

namespace {

struct AlertCase {
  std::function<void()> show;
  Alert expected;
};

std::vector<AlertCase> allAlerts() {
  return {
      {[] { Alerts::showSuccessMessage("Your email was sent successfully."); },
       {"Success", "Your email was sent successfully.", "Dismiss"}},
      {[] { Alerts::showInfoMessage("Saved for later"); }, {"Warning", "Saved for later", "Dismiss"}},
      {[] { Alerts::showErrorMessage("Error sending mail, please try again later."); },
       {"ERROR", "Error sending mail, please try again later.", "Dismiss"}},
      {[] { Alerts::showNSErrorAlert(PlatformError{61, "NSPOSIXErrorDomain", "Connection refused"}); },
       {"iPhone Error", "Connection refused", "Dismiss"}},
  };
}

}  // namespace

TEST(Alerts, OneButtonAlertsThroughTheDefaultPresenter) {
  Alerts::setPresenter(nullptr);
  auto presenter = std::dynamic_pointer_cast<LoggingAlertPresenter>(Alerts::presenter());
  ASSERT_TRUE(presenter);
  LogCapture log;
  std::vector<Alert> expected;
  for (const auto& alert : allAlerts()) {
    alert.show();
    expected.push_back(alert.expected);
  }
  EXPECT_EQ(presenter->presented(), expected);
  EXPECT_EQ(log.count("[INFO] "), 4u);
  EXPECT_TRUE(log.contains("Alert \"iPhone Error\": Connection refused [Dismiss]"));

  for (std::size_t i = 0; i < LoggingAlertPresenter::kKeptAlerts + 3; ++i) Alerts::showErrorMessage(std::to_string(i));
  auto kept = presenter->presented();
  ASSERT_EQ(kept.size(), LoggingAlertPresenter::kKeptAlerts);
  EXPECT_EQ(kept.back().message, std::to_string(LoggingAlertPresenter::kKeptAlerts + 2));
}

TEST(Alerts, TitlesAndButtonPassThroughTheLocalisationTableMessagesDoNot) {
  EXPECT_EQ(localizedString("Dismiss"), "Dismiss");
  std::vector<std::string> looked;
  setLocalizationTable([&](const std::string& key) {
    looked.push_back(key);
    return "de:" + key;
  });
  auto presenter = std::make_shared<LoggingAlertPresenter>();
  Alerts::setPresenter(presenter);
  for (const auto& alert : allAlerts()) alert.show();
  setLocalizationTable(nullptr);
  Alerts::setPresenter(nullptr);

  auto shown = presenter->presented();
  auto cases = allAlerts();
  ASSERT_EQ(shown.size(), cases.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].title, "de:" + cases[i].expected.title);
    EXPECT_EQ(shown[i].button, "de:Dismiss");
    EXPECT_EQ(shown[i].message, cases[i].expected.message) << "callers localise their messages";
  }
  EXPECT_EQ(looked.size(), 2 * cases.size());
  EXPECT_EQ(localizedString("Dismiss"), "Dismiss");
}
