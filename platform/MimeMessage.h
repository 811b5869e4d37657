// An e-mail as one RFC 5322 / MIME text: multipart/mixed with an HTML part and
// attachments, ready to be saved as a ".eml" file or handed to a mail client.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/Bytes.h"

struct MailAttachment {
  std::string fileName;  // as the receiver sees it, "DrivantaLog.log"
  std::string mimeType;  // "text/plain"
  Bytes data;
};

struct MailMessage {
  std::vector<std::string> recipients;  // may be empty: the user fills them in
  std::string subject;
  std::string htmlBody;
  std::vector<MailAttachment> attachments;
};

// What varies between two renderings of the same message.
struct MimeEnvelope {
  std::time_t date = 0;
  std::string uniqueID;  // goes into the Message-ID and the part boundary
  std::string from;      // empty: no From field, the mail client sets it
};

// CRLF line ends; header values lose their line breaks (no header injection) and
// non-ASCII words are RFC 2047 encoded; the HTML part is quoted-printable UTF-8,
// attachments base64 in 76-character lines. "X-Unsent: 1" marks it as a draft.
std::string mimeTextForMessage(const MailMessage& message, const MimeEnvelope& envelope);

// The pieces, for the tests and the hand-off's plain-text body.
std::string quotedPrintable(const std::string& text);
std::string base64Lines(const Bytes& data);
std::string rfc2047Header(const std::string& text);
std::string rfc5322Date(std::time_t time);
// A readable plain-text form of the simple HTML bodies the application writes.
std::string plainTextFromHtml(const std::string& html);
