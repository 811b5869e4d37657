// Base64 with the standard alphabet (RFC 4648), padded with "=", no line breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Bytes.h"

std::string base64StringFromData(const std::uint8_t* data, std::size_t length);
inline std::string base64StringFromData(const Bytes& data) { return base64StringFromData(data.data(), data.size()); }
// None when the text is not canonical padded base64.
std::optional<Bytes> dataFromBase64String(const std::string& text);
