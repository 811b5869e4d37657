// Byte buffers and optional values as the logic layer passes them around.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using OptionalBytes = std::optional<Bytes>;    // "bytes or none"
using OptionalText = std::optional<std::string>;  // "text or none"

// Upper-case hexadecimal without blanks ("410C1AF8").
std::string hexString(const Bytes& bytes);
// "%@" style description of optional text: the text, or "(null)".
const char* describe(const OptionalText& text);
