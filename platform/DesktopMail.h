// The mail composer's way out on a Linux desktop: the message is saved as a ".eml"
// file, or handed to the user's mail client through xdg-email (falling back to
// opening the saved ".eml" with xdg-open).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/MimeMessage.h"
#include "platform/PlatformError.h"

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class DesktopMail {
 public:
  // xdg-email is installed, or the desktop has a handler for message/rfc822.
  static bool canSendMail();

  // The message with this machine's date, a fresh identifier and $EMAIL as sender.
  static std::string mimeText(const MailMessage& message);

  // Writes the message as a new ".eml" file into the folder (never replacing one).
  // Returns its path, or none with the error.
  static std::optional<std::filesystem::path> saveMessage(const MailMessage& message,
                                                          const std::filesystem::path& folder, PlatformError* error);

  using Completion = std::function<void(MailComposeResult, std::optional<PlatformError>)>;
  // Hands the message over on a thread of its own; the completion runs on the main
  // thread with Sent (the mail client took it or is open with it) or Failed (a
  // program that cannot be started comes with its error). Attachments and the .eml
  // are written below the documents folder's "Outgoing Mail".
  static void send(const MailMessage& message, Completion completion);
};
