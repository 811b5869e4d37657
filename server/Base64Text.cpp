#include "server/Base64Text.h"

#include "platform/Base64.h"

std::string Base64Text::base64StringFromData(const OptionalBytes& data, long lineLength) {
  if (!data || data->empty()) return {};
  std::string encoded = ::base64StringFromData(*data);
  if (lineLength <= 0) return encoded;
  std::string text;
  text.reserve(encoded.size() + encoded.size() / static_cast<std::size_t>(lineLength) + 1);
  long onLine = 0;
  for (std::size_t at = 0; at < encoded.size(); at += 4) {
    text.append(encoded, at, 4);
    onLine += 4;
    if (onLine >= lineLength) {
      text += '\n';
      onLine = 0;
    }
  }
  return text;
}
