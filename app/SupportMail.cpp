#include "app/SupportMail.h"

#include "app/AppInfo.h"
#include "app/ConsoleLog.h"
#include "platform/Localization.h"

namespace {

std::string smallParagraph(const std::string& text) { return "<p style=\"font-size: xx-small;\">" + text + "</p>"; }

}  // namespace

std::string htmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

MailMessage supportMail(const DeviceInfo& device, const OptionalBytes& logFile) {
  MailMessage mail;
  mail.recipients = {appinfo::supportEmailAddress()};
  mail.subject = localizedString("[Drivanta-iPhone-Support] Support Query");
  mail.htmlBody = "<p>" + htmlEscaped(localizedString("I'm having a problem with...")) + "</p><br/><br/>" +
                  smallParagraph("Model: " + htmlEscaped(device.model)) +
                  smallParagraph("OS: " + htmlEscaped(device.systemName)) +
                  smallParagraph("OS Version: " + htmlEscaped(device.systemVersion)) +
                  smallParagraph(htmlEscaped(appinfo::applicationName()) + ": " +
                                 htmlEscaped(appinfo::applicationVersion()));
  if (logFile) mail.attachments.push_back(MailAttachment{kDebugLogFilename, "text/plain", *logFile});
  return mail;
}

MailMessage shareMail(const std::string& storePageURL) {
  MailMessage mail;
  mail.subject = localizedString("[Quenmarsh] A friend has recommended an app for you.");
  mail.htmlBody =
      "<p>" +
      htmlEscaped(localizedString("I know you love cars, so check out this great iPhone application from Quenmarsh:")) +
      "<br/><a href=\"" + htmlEscaped(storePageURL) + "\">" + htmlEscaped(appinfo::storePageLinkText()) +
      "</a></p>";
  return mail;
}

OptionalBytes currentLogFile() {
  if (!ConsoleLog::logFileExists(kDebugLogFilename)) return std::nullopt;
  auto path = ConsoleLog::pathForConsoleLog(kDebugLogFilename);
  if (!path) return std::nullopt;
  return ConsoleLog::dataForLogFileAtPath(*path);
}
