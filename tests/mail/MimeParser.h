// A small, independent reader of MIME messages for the tests: header fields,
// multipart bodies and the two transfer encodings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct MimeEntity {
  std::vector<std::pair<std::string, std::string>> headers;  // unfolded, in order
  std::string rawBody;                                       // as it stood, CRLF kept
  std::vector<MimeEntity> parts;                             // multipart only

  std::optional<std::string> header(const std::string& name) const;  // first, without regard to case
  std::string mediaType() const;                                       // "text/html", lower case
  std::optional<std::string> parameter(const std::string& headerName, const std::string& name) const;
  std::string decodedBody() const;  // after the Content-Transfer-Encoding
};

// None when the text is not a message (no blank line after the header, a boundary
// that never closes).
std::optional<MimeEntity> parseMime(const std::string& text);
std::string decodeQuotedPrintable(const std::string& text);
std::string decodeBase64Lines(const std::string& text);
// "=?UTF-8?B?...?=" words decoded, the rest as it is.
std::string decodeRfc2047(const std::string& text);
