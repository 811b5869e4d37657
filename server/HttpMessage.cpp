/*
 * Looks up and edits header fields, reads the content type and length from a reply head, and
 * examines URLs. Headers stay in a list in order of arrival; lookups ignore case and return the
 * first match. Absent or malformed values give none, an empty string or -1 instead of an
 * exception.
 */
#include "server/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {
std::string trimmed(const std::string& text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}
}  // namespace

bool headerNamesEqual(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  // std::tolower needs unsigned values, as a negative char is undefined there.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::optional<std::string> HttpRequest::valueForHTTPHeaderField(const std::string& name) const {
  for (const auto& header : _headers) {
    if (headerNamesEqual(header.name, name)) return header.value;
  }
  return std::nullopt;
}

void HttpRequest::setValueForHTTPHeaderField(const std::optional<std::string>& value, const std::string& name) {
  // Removes every spelling of the name, so setting "content-type" replaces "Content-Type"; the new
  // field goes last.
  std::erase_if(_headers, [&](const HttpHeader& header) { return headerNamesEqual(header.name, name); });
  if (value) _headers.push_back({name, *value});
}

std::map<std::string, std::string> HttpReplyHead::allHeaderFields() const {
  std::map<std::string, std::string> fields;
  for (const auto& header : _headers) {
    auto [at, added] = fields.emplace(header.name, header.value);
    if (!added) at->second += ", " + header.value;
  }
  return fields;
}

std::optional<std::string> HttpReplyHead::valueForHeaderField(const std::string& name) const {
  for (const auto& header : _headers) {
    if (headerNamesEqual(header.name, name)) return header.value;
  }
  return std::nullopt;
}

std::string HttpReplyHead::MIMEType() const {
  auto type = valueForHeaderField("Content-Type");
  if (!type) return {};
  // Without a ';' find gives npos and substr keeps the whole value.
  return trimmed(type->substr(0, type->find(';')));
}

std::int64_t HttpReplyHead::expectedContentLength() const {
  auto length = valueForHeaderField("Content-Length");
  if (!length) return -1;
  std::string digits = trimmed(*length);
  std::int64_t value = -1;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be a number: "12abc", an empty value, a negative one and one too large for
  // 64 bits all give -1.
  if (error != std::errc() || end != digits.data() + digits.size() || value < 0) return -1;
  return value;
}

std::string urlForLog(const std::string& url) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return url;
  auto authorityBegin = schemeEnd + 3;
  auto authorityEnd = url.find_first_of("/?#", authorityBegin);
  auto at = url.rfind('@', authorityEnd == std::string::npos ? url.size() : authorityEnd);
  if (at == std::string::npos || at < authorityBegin) return url;
  return url.substr(0, authorityBegin) + url.substr(at + 1);
}

bool isHttpsURL(const std::string& url) {
  static const std::string scheme = "https://";
  return url.size() > scheme.size() && headerNamesEqual(url.substr(0, scheme.size()), scheme);
}
