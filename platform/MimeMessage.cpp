#include "platform/MimeMessage.h"

#include <cstdio>

#include "platform/Base64.h"

namespace {

constexpr std::size_t kLineLength = 76;
constexpr const char* kCRLF = "\r\n";

std::string withoutLineBreaks(const std::string& text) {
  std::string clean;
  for (char c : text) clean += (c == '\r' || c == '\n') ? ' ' : c;
  return clean;
}

bool isPlainAscii(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Quoted, with backslash escapes, for a parameter such as filename="...".
std::string quotedParameter(const std::string& value) {
  std::string quoted = "\"";
  for (char c : withoutLineBreaks(value)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string hexByte(unsigned char c) {
  char code[4];
  std::snprintf(code, sizeof code, "=%02X", c);
  return code;
}

std::string htmlEntityText(const std::string& name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos" || name == "#39") return "'";
  if (name == "nbsp") return " ";
  return "";
}

}  // namespace

std::string quotedPrintable(const std::string& text) {
  std::string encoded;
  std::string line;
  auto flush = [&](bool soft) {
    encoded += line;
    encoded += soft ? "=\r\n" : kCRLF;
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      // A blank at the end of a line would be lost in transport.
      if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        unsigned char blank = static_cast<unsigned char>(line.back());
        line.pop_back();
        line += hexByte(blank);
      }
      flush(false);
      continue;
    }
    bool literal = (c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t';
    std::string piece = literal ? std::string(1, static_cast<char>(c)) : hexByte(c);
    if (line.size() + piece.size() > kLineLength - 1) flush(true);
    line += piece;
  }
  if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
    unsigned char blank = static_cast<unsigned char>(line.back());
    line.pop_back();
    line += hexByte(blank);
  }
  encoded += line;
  return encoded;
}

std::string base64Lines(const Bytes& data) {
  std::string flat = base64StringFromData(data);
  std::string lines;
  for (std::size_t at = 0; at < flat.size(); at += kLineLength) {
    lines += flat.substr(at, kLineLength);
    lines += kCRLF;
  }
  return lines;
}

std::string rfc2047Header(const std::string& text) {
  std::string clean = withoutLineBreaks(text);
  if (isPlainAscii(clean)) return clean;
  // Encoded words of at most 75 characters, split on UTF-8 character boundaries.
  std::string header;
  std::size_t at = 0;
  while (at < clean.size()) {
    std::size_t end = std::min(clean.size(), at + 45);
    while (end < clean.size() && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
    if (end == at) end = std::min(clean.size(), at + 45);
    Bytes chunk(clean.begin() + static_cast<std::ptrdiff_t>(at), clean.begin() + static_cast<std::ptrdiff_t>(end));
    if (!header.empty()) header += "\r\n ";
    header += "=?UTF-8?B?" + base64StringFromData(chunk) + "?=";
    at = end;
  }
  return header;
}

std::string rfc5322Date(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

std::string mimeTextForMessage(const MailMessage& message, const MimeEnvelope& envelope) {
  // "=_" never occurs in quoted-printable or base64 text, so no part can contain the boundary.
  const std::string boundary = "=_Drivanta_" + withoutLineBreaks(envelope.uniqueID);
  std::string text;
  auto field = [&](const std::string& name, const std::string& value) { text += name + ": " + value + kCRLF; };

  if (!envelope.from.empty()) field("From", withoutLineBreaks(envelope.from));
  std::string to;
  for (const auto& recipient : message.recipients) {
    if (!to.empty()) to += ", ";
    to += withoutLineBreaks(recipient);
  }
  if (!to.empty()) field("To", to);
  field("Subject", rfc2047Header(message.subject));
  field("Date", rfc5322Date(envelope.date));
  field("Message-ID", "<" + withoutLineBreaks(envelope.uniqueID) + "@drivanta.invalid>");
  field("X-Unsent", "1");
  field("MIME-Version", "1.0");
  field("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
  text += kCRLF;
  text += "This is a multi-part message in MIME format.";
  text += kCRLF;

  text += "--" + boundary + kCRLF;
  field("Content-Type", "text/html; charset=utf-8");
  field("Content-Transfer-Encoding", "quoted-printable");
  text += kCRLF;
  text += quotedPrintable(message.htmlBody);
  text += kCRLF;

  for (const auto& attachment : message.attachments) {
    text += "--" + boundary + kCRLF;
    field("Content-Type", withoutLineBreaks(attachment.mimeType) + "; name=" + quotedParameter(attachment.fileName));
    field("Content-Disposition", "attachment; filename=" + quotedParameter(attachment.fileName));
    field("Content-Transfer-Encoding", "base64");
    text += kCRLF;
    text += base64Lines(attachment.data);
  }
  text += "--" + boundary + "--" + kCRLF;
  return text;
}

std::string plainTextFromHtml(const std::string& html) {
  std::string text;
  std::string linkTarget;  // a link's address follows its text, which may differ from it
  for (std::size_t at = 0; at < html.size();) {
    char c = html[at];
    if (c == '<') {
      std::size_t close = html.find('>', at);
      if (close == std::string::npos) break;
      std::string tag = html.substr(at + 1, close - at - 1);
      if (tag.rfind("br", 0) == 0 || tag == "/p") text += '\n';
      if (tag.rfind("a ", 0) == 0) {
        auto href = tag.find("href=\"");
        auto end = href == std::string::npos ? href : tag.find('"', href + 6);
        linkTarget = end == std::string::npos ? "" : plainTextFromHtml(tag.substr(href + 6, end - href - 6));
      }
      if (tag == "/a" && !linkTarget.empty()) {
        if (text.size() < linkTarget.size() || text.compare(text.size() - linkTarget.size(), linkTarget.size(), linkTarget) != 0)
          text += " <" + linkTarget + ">";
        linkTarget.clear();
      }
      at = close + 1;
    } else if (c == '&') {
      std::size_t semicolon = html.find(';', at);
      std::string entity = semicolon == std::string::npos ? "" : htmlEntityText(html.substr(at + 1, semicolon - at - 1));
      if (entity.empty()) {
        text += c;
        ++at;
      } else {
        text += entity;
        at = semicolon + 1;
      }
    } else {
      text += c;
      ++at;
    }
  }
  return text;
}
