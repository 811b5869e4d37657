/*
 * Prints one control unit's message as text lines and keeps no state between calls. formatMessage
 * chooses by protocol: canLines lays a CAN message out as one or more frames, while serialLine
 * makes a single line for the other protocols. Both assemble bytes first and leave their spelling
 * to hexText.
 */
#include "tools/elm327-sim/ReplyFormatter.h"

#include <cstdio>

namespace elmsim {
namespace {

using simcar::BusFamily;
using simcar::ByteList;

// A classic CAN frame holds eight data bytes; the length or sequence byte takes one of them, and a
// first frame spends two.
constexpr std::size_t kSingleFrameBytes = 7;
constexpr std::size_t kFirstFrameBytes = 6;
constexpr std::size_t kConsecutiveFrameBytes = 7;

std::string canHeader(BusFamily family, std::uint32_t sender, bool spaces) {
  if (family == BusFamily::Can29) {
    return hexText({static_cast<std::uint8_t>(sender >> 24), static_cast<std::uint8_t>(sender >> 16),
                    static_cast<std::uint8_t>(sender >> 8), static_cast<std::uint8_t>(sender)},
                   spaces);
  }
  char text[8];
  std::snprintf(text, sizeof text, spaces ? "%03X " : "%03X", sender & 0x7FFu);
  return text;
}

ByteList slice(const ByteList& bytes, std::size_t from, std::size_t count, std::uint8_t padding) {
  ByteList part;
  for (std::size_t i = from; i < from + count; ++i) part.push_back(i < bytes.size() ? bytes[i] : padding);
  return part;
}

// K-line and J1850 lines with headers on: three header bytes, the message, a checksum.
std::string serialLine(BusFamily family, int protocolNumber, std::uint32_t sender, const ByteList& message,
                       const FormatSettings& settings) {
  if (!settings.headers) return hexText(message, settings.spaces);
  ByteList line;
  if (family == BusFamily::Kwp) line = {static_cast<std::uint8_t>(0x80 | (message.size() & 0x3F)), 0xF1};
  else line = {static_cast<std::uint8_t>(protocolNumber == 1 ? 0x41 : 0x48), 0x6B};
  line.push_back(static_cast<std::uint8_t>(sender));
  line.insert(line.end(), message.begin(), message.end());
  // The sum covers header and message and keeps its low byte: 83 F1 10 41 0D 32 adds up to 0x204,
  // so 04 is appended.
  unsigned sum = 0;
  for (std::uint8_t byte : line) sum += byte;
  line.push_back(static_cast<std::uint8_t>(sum));
  return hexText(line, settings.spaces);
}

std::vector<std::string> canLines(BusFamily family, std::uint32_t sender, const ByteList& message,
                                  const FormatSettings& settings) {
  bool showPci = settings.headers || !settings.autoFormat;
  std::string header = settings.headers ? canHeader(family, sender, settings.spaces) : "";
  if (message.size() <= kSingleFrameBytes && !settings.forceMultiFrame) {
    if (!showPci) return {hexText(message, settings.spaces)};
    ByteList frame{static_cast<std::uint8_t>(message.size())};
    frame.insert(frame.end(), message.begin(), message.end());
    // Only unformatted output shows the full eight bytes: 41 0D 32 becomes 03 41 0D 32 and four
    // padding bytes.
    if (!settings.autoFormat) frame = slice(frame, 0, 8, settings.canPadding);
    return {header + hexText(frame, settings.spaces)};
  }

  std::vector<std::string> lines;
  std::size_t size = message.size() & 0xFFF;
  if (!showPci) {
    char count[8];
    std::snprintf(count, sizeof count, "%03zX", size);
    lines.emplace_back(count);
  }
  std::size_t index = 0;
  // Testing for zero prints a first frame even for an empty message. With 20 bytes, at runs 0, 6,
  // 13 and stops at 20: three lines.
  for (std::size_t at = 0; at == 0 || at < size; ++index) {
    std::size_t take = at == 0 ? kFirstFrameBytes : kConsecutiveFrameBytes;
    // The last piece is padded to full width, so a reader needs the length to cut it.
    ByteList data = slice(message, at, take, settings.canPadding);
    if (showPci) {
      // The length spans twelve bits: 300 bytes (0x12C) give 11 2C. Later frames count 21 to 2F,
      // then wrap to 20.
      ByteList frame = at == 0 ? ByteList{static_cast<std::uint8_t>(0x10 | (size >> 8)), static_cast<std::uint8_t>(size & 0xFF)}
                               : ByteList{static_cast<std::uint8_t>(0x20 | (index & 0xF))};
      frame.insert(frame.end(), data.begin(), data.end());
      lines.push_back(header + hexText(frame, settings.spaces));
    } else {
      char label[4];
      std::snprintf(label, sizeof label, "%X:", static_cast<unsigned>(index & 0xF));
      lines.push_back(std::string(label) + (settings.spaces ? " " : "") + hexText(data, settings.spaces));
    }
    at += take;
  }
  return lines;
}

}  // namespace

std::string hexText(const ByteList& bytes, bool spaces) {
  std::string text;
  // Two digits, a blank and the terminator fill this exactly.
  char digits[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, spaces ? "%02X " : "%02X", byte);
    text += digits;
  }
  return text;
}

std::vector<std::string> formatMessage(int protocolNumber, std::uint32_t sender, const ByteList& message,
                                       const FormatSettings& settings) {
  BusFamily family = simcar::busFamilyOf(protocolNumber);
  if (simcar::isCanProtocol(protocolNumber)) return canLines(family, sender, message, settings);
  // Message length never splits this line, and the CAN settings have no effect on it.
  return {serialLine(family, protocolNumber, sender, message, settings)};
}

}  // namespace elmsim
