/*
 * Cuts a form body or a Cookie header into names and values. Form text is split at '&' and at the
 * first '=' before either half is unescaped, so an escaped separator stays part of its value,
 * while cookie values are only trimmed and never unescaped.
 */
#include "tools/drivanta-server/WebForm.h"

#include "platform/HexDigit.h"

namespace webform {
namespace {

std::optional<std::string> formDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: for "%4" the size is 2 and at is 0, so 0 + 2 >= 2
      // refuses it before a read past the end.
      if (at + 2 >= text.size()) return std::nullopt;
      int high = hexDigitValue(text[at + 1]), low = hexDigitValue(text[at + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      at += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> fields(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> list;
  while (!body.empty()) {
    auto end = body.find('&');
    std::string_view part = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (part.empty()) continue;
    auto equals = part.find('=');
    auto name = formDecoded(part.substr(0, equals));
    // A part without '=' is a name with an empty value, since substr(0, npos) above took the whole
    // part as the name.
    auto value = formDecoded(equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    list.emplace_back(std::move(*name), std::move(*value));
  }
  return list;
}

std::optional<std::string> field(const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::string_view name) {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return std::nullopt;
}

std::optional<std::string> cookie(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto end = header.find(';');
    std::string_view part = trimmed(header.substr(0, end));
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    auto equals = part.find('=');
    // Names compare case-sensitively and the first match wins; a part without '=' is passed over.
    if (equals != std::string_view::npos && trimmed(part.substr(0, equals)) == name) {
      return std::string(trimmed(part.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

}  // namespace webform
