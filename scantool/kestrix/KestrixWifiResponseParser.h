// A Kestrix OBD-II reply frame (02 06 length, then one control unit's bus message)
// into one record, decoded by the bus protocol's family.
#pragma once

#include "scantool/ScanToolResponseParser.h"

class KestrixWifiResponseParser : public ScanToolResponseParser {
 public:
  using ScanToolResponseParser::ScanToolResponseParser;
  // One record, or none when the buffer is no OBD-II reply or its message is malformed.
  std::optional<ScanToolResponseList> parseResponse(std::int32_t protocol) override;

  // Each takes the bus message (the frame's payload).
  static ScanToolResponsePtr parseNonCANResponse(const std::uint8_t* message, std::size_t length);
  static ScanToolResponsePtr parseCAN11bitResponse(const std::uint8_t* message, std::size_t length);
  static ScanToolResponsePtr parseCAN29bitResponse(const std::uint8_t* message, std::size_t length);
};
