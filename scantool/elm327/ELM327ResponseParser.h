// Turns one framed ELM327 reply text into records, one per answering control unit.
//
// Input: the driver's receive buffer holding the reply without its prompt, lines
// separated by one carriage return, terminated by a zero byte. Lines are hex byte
// pairs separated by blanks, or with spaces off (AT S0) the pairs without blanks. A CAN
// reply longer than one frame arrives as a line with the byte count (three hex digits)
// followed by lines "0: .." ("0:.." with spaces off), "1: ..", which are joined into one
// record.
#pragma once

#include <cstdint>
#include <string>

#include "scantool/ScanToolResponseParser.h"

class ELM327ResponseParser : public ScanToolResponseParser {
 public:
  using ScanToolResponseParser::ScanToolResponseParser;
  static std::unique_ptr<ELM327ResponseParser> initWithBytesLength(std::uint8_t* bytes, std::size_t length) {
    return std::make_unique<ELM327ResponseParser>(bytes, length);
  }

  // The text at the buffer up to the first zero byte.
  std::string stringForResponse() const;
  std::optional<ScanToolResponseList> parseResponse(std::int32_t protocol) override;
  // One record from the bytes of one line; none when no bytes are given.
  ScanToolResponsePtr decodeResponseDataOfLengthForProtocol(const std::uint8_t* bytes, std::size_t length,
                                                            std::int32_t protocol) const;
  // The last line of the last parsed reply that was not data ("BUFFER FULL"); empty when none.
  const std::string& refusedLine() const { return _refusedLine; }

 private:
  // Reads hex byte pairs from text into _decodeBuf after what it holds.
  void appendHexBytes(const char* text, std::size_t length);
  ScanToolResponsePtr decodeBuffer(std::int32_t protocol) const {
    return decodeResponseDataOfLengthForProtocol(_decodeBuf, _decodeBufLength, protocol);
  }

  std::string _refusedLine;
  std::uint8_t _decodeBuf[256] = {};
  std::size_t _decodeBufLength = 0;
};
