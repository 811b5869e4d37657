#include "platform/DesktopMail.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/DesktopProgram.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/Uuid.h"

namespace {

// A mail client that is already running takes the message and the helper ends at
// once; one that starts with it keeps the helper waiting, which also counts as sent.
constexpr std::chrono::milliseconds kHandOffWait{5000};

std::string fileStamp(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
  return text;
}

PlatformError noDocumentsFolder() { return PlatformError{ENOENT, "NSPOSIXErrorDomain", "No documents folder"}; }

PlatformError cannotWrite(const std::filesystem::path& path) {
  return PlatformError{EIO, "NSPOSIXErrorDomain", "Could not write " + path.filename().string()};
}

bool hasRfc822Handler() {
  auto result = desktop::runProgram({"xdg-mime", "query", "default", "message/rfc822"}, std::chrono::seconds(5), true,
                                    nullptr);
  return result && result->finished && result->exitStatus == 0 &&
         result->output.find_first_not_of(" \t\r\n") != std::string::npos;
}

// Each attachment as a file under its own name in a fresh folder, for xdg-email --attach.
std::optional<std::vector<std::filesystem::path>> writeAttachments(const MailMessage& message,
                                                                  const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& attachment : message.attachments) {
    auto name = std::filesystem::path(attachment.fileName).filename();
    if (name.empty() || name == "." || name == "..") continue;
    auto path = folder / name;
    if (!writeFileAtomically(path, attachment.data)) return std::nullopt;
    files.push_back(path);
  }
  return files;
}

MailComposeResult resultOf(const std::optional<desktop::ProgramResult>& run) {
  if (!run) return MailComposeResult::Failed;
  return (!run->finished || run->exitStatus == 0) ? MailComposeResult::Sent : MailComposeResult::Failed;
}

}  // namespace

bool DesktopMail::canSendMail() { return desktop::findExecutable("xdg-email").has_value() || hasRfc822Handler(); }

std::string DesktopMail::mimeText(const MailMessage& message) {
  MimeEnvelope envelope;
  envelope.date = std::time(nullptr);
  envelope.uniqueID = makeUUIDString();
  const char* from = std::getenv("EMAIL");
  if (from) envelope.from = from;
  return mimeTextForMessage(message, envelope);
}

std::optional<std::filesystem::path> DesktopMail::saveMessage(const MailMessage& message,
                                                              const std::filesystem::path& folder,
                                                              PlatformError* error) {
  auto path = folder / ("Drivanta Mail " + fileStamp(std::time(nullptr)) + " " + makeUUIDString().substr(0, 8) + ".eml");
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (!writeNewFileAtomically(path, mimeText(message))) {
    LOG_ERROR("Could not save the message as %s", path.c_str());
    if (error) *error = cannotWrite(path);
    return std::nullopt;
  }
  LOG_INFO("Message saved as %s", path.c_str());
  return path;
}

void DesktopMail::send(const MailMessage& message, Completion completion) {
  std::thread([message, completion = std::move(completion)] {
    MailComposeResult result = MailComposeResult::Failed;
    std::optional<PlatformError> error;
    auto finish = [&] {
      mainRunLoop().post([completion, result, error] { completion(result, error); });
    };
    auto documents = paths::documentsFolder();
    if (!documents) {
      error = noDocumentsFolder();
      return finish();
    }
    auto outbox = *documents / "Outgoing Mail" / makeUUIDString();
    std::error_code made;
    std::filesystem::create_directories(outbox, made);
    PlatformError failure;
    if (desktop::findExecutable("xdg-email")) {
      auto attachments = writeAttachments(message, outbox);
      if (!attachments) {
        error = cannotWrite(outbox);
        return finish();
      }
      std::vector<std::string> argv = {"xdg-email", "--utf8", "--subject", message.subject, "--body",
                                       plainTextFromHtml(message.htmlBody)};
      for (const auto& file : *attachments) {
        argv.push_back("--attach");
        argv.push_back(file.string());
      }
      // A recipient that starts with "-" would read as an option.
      for (const auto& recipient : message.recipients) {
        if (!recipient.empty() && recipient.front() != '-') argv.push_back(recipient);
      }
      auto run = desktop::runProgram(argv, kHandOffWait, false, &failure);
      if (!run) error = failure;
      result = resultOf(run);
      return finish();
    }
    auto saved = saveMessage(message, outbox, &failure);
    if (!saved) {
      error = failure;
      return finish();
    }
    auto run = desktop::runProgram({"xdg-open", saved->string()}, kHandOffWait, false, &failure);
    if (!run) error = failure;
    result = resultOf(run);
    finish();
  }).detach();
}
