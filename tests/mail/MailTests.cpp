// The support and share e-mails as MIME text, saved and handed to the desktop's
// mail programs (fake xdg-email, xdg-open and xdg-mime scripts on PATH).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AppInfo.h"
#include "app/SupportMail.h"
#include "platform/DesktopMail.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "tests/mail/MimeParser.h"
#include "tests/support/TestSupport.h"

namespace {

DeviceInfo sampleDevice() { return DeviceInfo{"ThinkPad <X13>", "Debian GNU/Linux", "12"}; }

constexpr const char* kStorePage = "https://store.example.invalid/app?id=1&x=2";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A log with what trips encoders: long lines, "=", blanks before line ends, control bytes.
Bytes awkwardLog() {
  std::string text = "[INFO] start (1): a=b  \n" + std::string(300, 'x') + "\n\x01\x02\xff tail\n";
  text += std::string("\0middle", 7);
  return bytesOf(text);
}

MimeEntity parsed(const MailMessage& message) {
  auto entity = parseMime(DesktopMail::mimeText(message));
  EXPECT_TRUE(entity.has_value());
  return entity.value_or(MimeEntity{});
}

// PATH is only this folder, holding the fake programs a test writes.
class FakePrograms {
 public:
  FakePrograms() : _folder(std::filesystem::temp_directory_path() / ("drivanta-fake-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(_folder);
    const char* path = std::getenv("PATH");
    _oldPath = path ? path : "";
    setenv("PATH", _folder.c_str(), 1);
  }
  ~FakePrograms() {
    setenv("PATH", _oldPath.c_str(), 1);
    std::filesystem::remove_all(_folder);
  }
  // The program records its arguments, each ended by an RS byte, prints `output` and exits.
  void add(const std::string& name, int exitStatus, const std::string& output = "") {
    auto script = _folder / name;
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\036' \"$a\"; done > \"$0.args\"\n"
                          << "printf '%s' '" << output << "'\nexit " << exitStatus << "\n";
    chmod(script.c_str(), 0755);
  }
  std::vector<std::string> argumentsOf(const std::string& name) const {
    auto text = readTextFile(_folder / (name + ".args")).value_or("");
    std::vector<std::string> arguments;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, '\036')) arguments.push_back(item);
    return arguments;
  }
  bool ran(const std::string& name) const { return std::filesystem::exists(_folder / (name + ".args")); }

 private:
  std::filesystem::path _folder;
  std::string _oldPath;
};

struct SendOutcome {
  bool done = false;
  MailComposeResult result = MailComposeResult::Cancelled;
  std::optional<PlatformError> error;
};

SendOutcome sendAndWait(const MailMessage& message) {
  SendOutcome outcome;
  DesktopMail::send(message, [&](MailComposeResult result, std::optional<PlatformError> error) {
    outcome = SendOutcome{true, result, error};
  });
  EXPECT_TRUE(pumpUntil([&] { return outcome.done; }));
  return outcome;
}

std::string valueAfter(const std::vector<std::string>& arguments, const std::string& option) {
  auto at = std::find(arguments.begin(), arguments.end(), option);
  return at == arguments.end() || at + 1 == arguments.end() ? "" : *(at + 1);
}

}  // namespace

TEST(SupportMail, WithTheLogHasTheHtmlBodyAndExactlyOneTextAttachment) {
  auto mail = parsed(supportMail(sampleDevice(), awkwardLog()));
  EXPECT_EQ(mail.mediaType(), "multipart/mixed");
  EXPECT_EQ(mail.header("To"), appinfo::supportEmailAddress());
  EXPECT_EQ(decodeRfc2047(mail.header("Subject").value_or("")), "[Drivanta-iPhone-Support] Support Query");
  EXPECT_EQ(mail.header("MIME-Version"), "1.0");
  EXPECT_TRUE(mail.header("Date").has_value());
  ASSERT_EQ(mail.parts.size(), 2u);
  EXPECT_EQ(mail.parts[0].mediaType(), "text/html");
  const auto& log = mail.parts[1];
  EXPECT_EQ(log.mediaType(), "text/plain");
  EXPECT_EQ(log.parameter("Content-Disposition", "filename"), "DrivantaLog.log");
  EXPECT_EQ(log.parameter("Content-Type", "name"), "DrivantaLog.log");
  auto expected = awkwardLog();
  EXPECT_EQ(log.decodedBody(), std::string(expected.begin(), expected.end()));
}

TEST(SupportMail, WithoutTheLogHasNoAttachment) {
  auto mail = parsed(supportMail(sampleDevice(), std::nullopt));
  ASSERT_EQ(mail.parts.size(), 1u);
  EXPECT_EQ(mail.parts[0].mediaType(), "text/html");
}

TEST(SupportMail, BodyCarriesTheFivePiecesInOrder) {
  auto html = parsed(supportMail(sampleDevice(), std::nullopt)).parts.at(0).decodedBody();
  const std::string small = "<p style=\"font-size: xx-small;\">";
  const std::string expected = "<p>I'm having a problem with...</p><br/><br/>" + small +
                               "Model: ThinkPad &lt;X13&gt;</p>" + small + "OS: Debian GNU/Linux</p>" + small +
                               "OS Version: 12</p>" + small + "Drivanta: " + appinfo::applicationVersion() + "</p>";
  EXPECT_EQ(html, expected);
}

TEST(ShareMail, HasNoRecipientAndLinksTheStorePage) {
  auto mail = parsed(shareMail(kStorePage));
  EXPECT_FALSE(mail.header("To").has_value());
  EXPECT_EQ(mail.header("Subject"), "[Quenmarsh] A friend has recommended an app for you.");
  ASSERT_EQ(mail.parts.size(), 1u);
  auto html = mail.parts[0].decodedBody();
  EXPECT_EQ(html.rfind("<p>I know you love cars, so check out this great iPhone application from Quenmarsh:<br/>", 0), 0u);
  EXPECT_NE(html.find("<a href=\"https://store.example.invalid/app?id=1&amp;x=2\">"), std::string::npos);
}

TEST(MimeText, HeaderTextCannotAddFieldsAndNonAsciiIsEncoded) {
  MailMessage message;
  message.recipients = {"a@example.invalid\r\nBcc: victim@example.invalid"};
  message.subject = "Grüße\r\nBcc: victim@example.invalid";
  message.htmlBody = "<p>x</p>";
  auto mail = parsed(message);
  EXPECT_FALSE(mail.header("Bcc").has_value());
  EXPECT_EQ(decodeRfc2047(mail.header("Subject").value_or("")), "Grüße  Bcc: victim@example.invalid");
}

TEST(MimeText, QuotedPrintableKeepsLinesShortAndRoundTrips) {
  const std::string cases[] = {std::string(200, 'a'), "a=b", "trailing blank \nnext", "Grüße, 50 °C\n",
                               std::string(75, 'x') + "=", "\t\n\n"};
  for (const auto& text : cases) {
    auto encoded = quotedPrintable(text);
    std::stringstream lines(encoded);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 77u) << text;  // 76 and the CR
    EXPECT_EQ(decodeQuotedPrintable(encoded), text) << encoded;
  }
}

TEST(MimeText, PlainTextOfTheShareBodyKeepsTheLink) {
  EXPECT_EQ(plainTextFromHtml("<p>Look &amp; see:<br/><a href=\"https://x.invalid/a?b=1&amp;c=2\">Drivanta</a></p>"),
            "Look & see:\nDrivanta <https://x.invalid/a?b=1&c=2>\n");
}

TEST(DesktopMailSave, WritesANewEmlThatParsesBack) {
  TemporaryHome home;
  PlatformError error;
  auto first = DesktopMail::saveMessage(supportMail(sampleDevice(), awkwardLog()), home.documents(), &error);
  auto second = DesktopMail::saveMessage(supportMail(sampleDevice(), awkwardLog()), home.documents(), &error);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->extension(), ".eml");
  auto mail = parseMime(readTextFile(*first).value_or(""));
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->parts.size(), 2u);
}

TEST(DesktopMailSave, AFolderThatCannotBeWrittenGivesAnError) {
  PlatformError error;
  EXPECT_FALSE(DesktopMail::saveMessage(shareMail(kStorePage), "/proc/drivanta-no-such-folder", &error));
  EXPECT_FALSE(error.localizedDescription.empty());
}

TEST(DesktopMailSend, CanSendMailOnlyWithXdgEmailOrAnRfc822Handler) {
  FakePrograms programs;
  EXPECT_FALSE(DesktopMail::canSendMail());
  programs.add("xdg-mime", 0, "");
  EXPECT_FALSE(DesktopMail::canSendMail());
  programs.add("xdg-mime", 0, "thunderbird.desktop\n");
  EXPECT_TRUE(DesktopMail::canSendMail());
  programs.add("xdg-mime", 0, "");
  programs.add("xdg-email", 0);
  EXPECT_TRUE(DesktopMail::canSendMail());
}

TEST(DesktopMailSend, XdgEmailGetsSubjectBodyAttachmentAndRecipientAsArguments) {
  TemporaryHome home;
  FakePrograms programs;
  programs.add("xdg-email", 0);
  auto message = supportMail(sampleDevice(), awkwardLog());
  message.subject = "$(touch pwned); `id` 'quoted'";
  auto outcome = sendAndWait(message);
  EXPECT_EQ(outcome.result, MailComposeResult::Sent);
  EXPECT_FALSE(outcome.error);
  auto arguments = programs.argumentsOf("xdg-email");
  EXPECT_EQ(valueAfter(arguments, "--subject"), message.subject);
  EXPECT_NE(valueAfter(arguments, "--body").find("Model: ThinkPad <X13>"), std::string::npos);
  auto attachment = std::filesystem::path(valueAfter(arguments, "--attach"));
  EXPECT_EQ(attachment.filename(), "DrivantaLog.log");
  EXPECT_EQ(readFile(attachment), awkwardLog());
  EXPECT_EQ(arguments.back(), appinfo::supportEmailAddress());
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(DesktopMailSend, AFailingMailClientIsFailedWithoutError) {
  TemporaryHome home;
  FakePrograms programs;
  programs.add("xdg-email", 3);
  auto outcome = sendAndWait(shareMail(kStorePage));
  EXPECT_EQ(outcome.result, MailComposeResult::Failed);
  EXPECT_FALSE(outcome.error);
}

TEST(DesktopMailSend, WithoutXdgEmailTheSavedEmlIsOpened) {
  TemporaryHome home;
  FakePrograms programs;
  programs.add("xdg-open", 0);
  auto outcome = sendAndWait(supportMail(sampleDevice(), awkwardLog()));
  EXPECT_EQ(outcome.result, MailComposeResult::Sent);
  auto arguments = programs.argumentsOf("xdg-open");
  ASSERT_EQ(arguments.size(), 1u);
  auto mail = parseMime(readTextFile(arguments[0]).value_or(""));
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->parts.size(), 2u);
}

TEST(DesktopMailSend, NoMailProgramAtAllFailsWithAnError) {
  TemporaryHome home;
  FakePrograms programs;
  auto outcome = sendAndWait(shareMail(kStorePage));
  EXPECT_EQ(outcome.result, MailComposeResult::Failed);
  ASSERT_TRUE(outcome.error);
  EXPECT_NE(outcome.error->localizedDescription.find("xdg-open"), std::string::npos);
}
