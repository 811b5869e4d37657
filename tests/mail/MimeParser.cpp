#include "tests/mail/MimeParser.h"

#include <algorithm>
#include <cctype>

#include "platform/HexDigit.h"

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trim(const std::string& text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::string> MimeEntity::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (lower(key) == lower(name)) return value;
  }
  return std::nullopt;
}

std::string MimeEntity::mediaType() const {
  auto type = header("Content-Type");
  if (!type) return "text/plain";
  return lower(trim(type->substr(0, type->find(';'))));
}

std::optional<std::string> MimeEntity::parameter(const std::string& headerName, const std::string& name) const {
  auto value = header(headerName);
  if (!value) return std::nullopt;
  std::size_t at = value->find(';');
  while (at != std::string::npos) {
    std::size_t next = value->find(';', at + 1);
    // A quoted value may hold ';'.
    std::string item = trim(value->substr(at + 1));
    auto equals = item.find('=');
    if (equals != std::string::npos && lower(trim(item.substr(0, equals))) == lower(name)) {
      std::string rest = trim(item.substr(equals + 1));
      if (!rest.empty() && rest.front() == '"') {
        std::string unquoted;
        for (std::size_t i = 1; i < rest.size() && rest[i] != '"'; ++i) {
          if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
          unquoted += rest[i];
        }
        return unquoted;
      }
      return trim(rest.substr(0, rest.find(';')));
    }
    at = next;
  }
  return std::nullopt;
}

std::string MimeEntity::decodedBody() const {
  std::string encoding = lower(header("Content-Transfer-Encoding").value_or("7bit"));
  if (encoding == "quoted-printable") return decodeQuotedPrintable(rawBody);
  if (encoding == "base64") return decodeBase64Lines(rawBody);
  return rawBody;
}

std::optional<MimeEntity> parseMime(const std::string& text) {
  auto split = text.find("\r\n\r\n");
  if (split == std::string::npos) return std::nullopt;
  MimeEntity entity;
  std::string head = text.substr(0, split);
  entity.rawBody = text.substr(split + 4);
  std::size_t at = 0;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !entity.headers.empty()) {
      entity.headers.back().second += line;  // folded line
    } else {
      auto colon = line.find(':');
      if (colon == std::string::npos) return std::nullopt;
      entity.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    at = end + 2;
  }
  if (entity.mediaType().rfind("multipart/", 0) == 0) {
    auto boundary = entity.parameter("Content-Type", "boundary");
    if (!boundary) return std::nullopt;
    const std::string delimiter = "\r\n--" + *boundary;
    std::string body = "\r\n" + entity.rawBody;
    std::size_t cursor = body.find(delimiter);
    if (cursor == std::string::npos) return std::nullopt;
    while (true) {
      std::size_t afterDelimiter = cursor + delimiter.size();
      if (body.compare(afterDelimiter, 2, "--") == 0) break;  // the closing delimiter
      std::size_t partStart = afterDelimiter + 2;             // past its CRLF
      std::size_t next = body.find(delimiter, partStart);
      if (next == std::string::npos) return std::nullopt;
      auto part = parseMime(body.substr(partStart, next - partStart));
      if (!part) return std::nullopt;
      entity.parts.push_back(*part);
      cursor = next;
    }
  }
  return entity;
}

std::string decodeQuotedPrintable(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size() + 1) {
      if (text.compare(i + 1, 2, "\r\n") == 0) {
        i += 2;  // soft line break
        continue;
      }
      int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    if (text.compare(i, 2, "\r\n") == 0) {
      decoded += '\n';
      ++i;
      continue;
    }
    decoded += text[i];
  }
  return decoded;
}

std::string decodeBase64Lines(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string decoded;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    auto index = alphabet.find(c);
    if (index == std::string::npos) continue;  // line breaks and padding
    value = (value << 6) | static_cast<unsigned>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      decoded += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return decoded;
}

std::string decodeRfc2047(const std::string& text) {
  std::string decoded;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find("=?UTF-8?B?", at);
    if (start == std::string::npos) {
      decoded += text.substr(at);
      break;
    }
    std::string between = text.substr(at, start - at);
    if (between.find_first_not_of(" \t\r\n") != std::string::npos) decoded += between;
    std::size_t end = text.find("?=", start + 10);
    if (end == std::string::npos) return decoded + text.substr(start);
    decoded += decodeBase64Lines(text.substr(start + 10, end - start - 10));
    at = end + 2;
  }
  return decoded;
}
