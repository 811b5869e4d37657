// The about screen: its texts, the support and share mails through the composer
// (fake xdg-email and xdg-mime on PATH), the mail results' alerts and the help page.
#include <sys/stat.h>

#include <QFile>
#include <cstdlib>
#include <fstream>

#include "app/ConsoleLog.h"
#include "app/SupportMail.h"
#include "platform/Files.h"
#include "screens/about/AboutViewController.h"
#include "screens/about/HelpViewController.h"
#include "screens/about/MailComposerViewController.h"
#include "screens/carlist/RootViewController.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/WebPageView.h"
#include "tests/formscreens/ScreenTest.h"
#include "tests/mail/MimeParser.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

// PATH holds only a folder with the fake mail programs a test asks for.
class FakeMailPrograms {
 public:
  explicit FakeMailPrograms(const std::filesystem::path& folder) : _folder(folder) {
    std::filesystem::create_directories(folder);
    const char* path = std::getenv("PATH");
    _oldPath = path ? path : "";
    setenv("PATH", folder.c_str(), 1);
  }
  ~FakeMailPrograms() { setenv("PATH", _oldPath.c_str(), 1); }
  void add(const std::string& name, int exitStatus) {
    auto script = _folder / name;
    std::ofstream(script) << "#!/bin/sh\nexit " << exitStatus << "\n";
    chmod(script.c_str(), 0755);
  }

 private:
  std::filesystem::path _folder;
  std::string _oldPath;
};

}  // namespace

class About : public ScreenTest {
 protected:
  About() : programs(home.root() / "bin") {}
  AboutViewController* open() {
    root().pushAboutView();
    uitest::waitUntil([&] { return top<AboutViewController>() != nullptr; });
    return top<AboutViewController>();
  }
  MailComposerViewController* composerAfter(const QString& button) {
    EXPECT_TRUE(uitest::clickButton(&window(), button));
    uitest::waitUntil([&] { return top<MailComposerViewController>() != nullptr; });
    return top<MailComposerViewController>();
  }
  MimeEntity parsedMessage(MailComposerViewController* composer) {
    return parseMime(DesktopMail::mimeText(composer->message())).value_or(MimeEntity{});
  }
  void writeLog(const std::string& text) {
    auto path = ConsoleLog::pathForConsoleLog(kDebugLogFilename);
    ASSERT_TRUE(path);
    ASSERT_TRUE(writeFileAtomically(*path, text));
  }
  FakeMailPrograms programs;
};

TEST_F(About, ShowsNameVersionAndTheLegalLine) {
  auto* about = open();
  EXPECT_EQ(about->title(), "About");
  EXPECT_EQ(about->appNameLabel()->text(), "Drivanta v0.1");
  EXPECT_FALSE(about->appCopyrightLabel()->text().isEmpty());
}

TEST_F(About, WithoutAMailProgramTheTwoMailsSayWhy) {
  open();
  ASSERT_TRUE(uitest::clickButton(&window(), "Email Support"));
  EXPECT_EQ(alertMessage(),
            "iPhone cannot send mail or no account is configured, please configure an email account try again later.");
  pressAlert("Dismiss");
  ASSERT_TRUE(uitest::clickButton(&window(), "Tell a Friend"));
  EXPECT_EQ(alertMessage(), "iPhone cannot send mail, please try again later.");
}

TEST_F(About, TheSupportMailAttachesTheLogWhenThereIsOne) {
  programs.add("xdg-email", 0);
  open();
  auto* composer = composerAfter("Email Support");
  ASSERT_TRUE(composer);
  auto mail = parsedMessage(composer);
  ASSERT_EQ(mail.parts.size(), 1u) << "no log file, no attachment";
  EXPECT_EQ(composer->attachmentLabel()->text(), "No attachment");
  composer->cancel();
  uitest::pumpEvents();

  writeLog("[INFO] main (1): started\n");
  composer = composerAfter("Email Support");
  ASSERT_TRUE(composer);
  mail = parsedMessage(composer);
  EXPECT_EQ(mail.header("Subject"), "[Drivanta-iPhone-Support] Support Query");
  ASSERT_EQ(mail.parts.size(), 2u);
  EXPECT_EQ(mail.parts[1].mediaType(), "text/plain");
  EXPECT_EQ(mail.parts[1].parameter("Content-Disposition", "filename"), "DrivantaLog.log");
  EXPECT_EQ(mail.parts[1].decodedBody(), "[INFO] main (1): started\n");
  EXPECT_TRUE(composer->attachmentLabel()->text().contains("DrivantaLog.log"));
  auto html = mail.parts[0].decodedBody();
  std::size_t problem = html.find("I'm having a problem with...");
  std::size_t model = html.find("Model: ");
  std::size_t os = html.find("OS: ");
  std::size_t version = html.find("OS Version: ");
  std::size_t app = html.find("Drivanta: 0.1");
  EXPECT_TRUE(problem < model && model < os && os < version && version < app) << html;
}

TEST_F(About, CancelShowsNothingSaveWarnsAndWritesTheEml) {
  programs.add("xdg-email", 0);
  open();
  auto* composer = composerAfter("Tell a Friend");
  ASSERT_TRUE(composer);
  EXPECT_TRUE(composer->recipientsField()->text().isEmpty());
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Cancel"));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<AboutViewController>() != nullptr; }));
  EXPECT_EQ(alert(), nullptr);

  composer = composerAfter("Tell a Friend");
  ASSERT_TRUE(uitest::clickButton(composer, "Save"));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<AboutViewController>() != nullptr; }));
  EXPECT_EQ(alertTitle(), "Warning");
  EXPECT_EQ(alertMessage(), "Your message has been saved and can be sent from the Mail app at any time");
  bool saved = false;
  for (const auto& entry : std::filesystem::directory_iterator(home.documents())) {
    saved = saved || entry.path().extension() == ".eml";
  }
  EXPECT_TRUE(saved);
}

TEST_F(About, SendingReportsSuccessOrFailure) {
  const std::tuple<int, const char*, const char*> cases[] = {
      {0, "Success", "Your email was sent successfully."},
      {4, "ERROR", "Error sending mail, please try again later."},
  };
  open();
  for (const auto& [status, title, message] : cases) {
    SCOPED_TRACE(status);
    programs.add("xdg-email", status);
    auto* composer = composerAfter("Email Support");
    ASSERT_TRUE(composer);
    ASSERT_TRUE(uitest::clickBarButton(&window(), "Send"));
    ASSERT_TRUE(uitest::waitUntil([&] { return alert() != nullptr; }, 10000));
    EXPECT_EQ(alertTitle(), title);
    EXPECT_EQ(alertMessage(), message);
    pressAlert("Dismiss");
    EXPECT_NE(top<AboutViewController>(), nullptr);
  }
}

TEST_F(About, HelpShowsTheBundledPageAndDismisses) {
  open();
  ASSERT_TRUE(uitest::clickButton(&window(), "Help"));
  ASSERT_TRUE(uitest::waitUntil([&] { return top<HelpViewController>() != nullptr; }));
  auto* help = top<HelpViewController>();
  EXPECT_TRUE(help->webView()->toPlainText().contains("Connect the adapter by Wi-Fi"));
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Done"));
  EXPECT_TRUE(uitest::waitUntil([&] { return top<AboutViewController>() != nullptr; }));
}

TEST_F(About, AMissingHelpPageGivesAnEmptyViewAndOneErrorLine) {
  auto resources = home.root() / "no-resources";
  std::filesystem::create_directories(resources);
  const char* old = std::getenv("DRIVANTA_RESOURCE_DIR");
  std::string oldValue = old ? old : "";
  open();
  auto* help = new HelpViewController;
  setenv("DRIVANTA_RESOURCE_DIR", resources.c_str(), 1);
  LogCapture log;
  navigation().presentModalScreen(help, false);
  uitest::pumpEvents(10);
  EXPECT_TRUE(help->webView()->toPlainText().isEmpty());
  EXPECT_EQ(log.count("[ERROR]"), 1u) << log.lines().front();
  if (old) setenv("DRIVANTA_RESOURCE_DIR", oldValue.c_str(), 1);
  else unsetenv("DRIVANTA_RESOURCE_DIR");
}
