// Base of the drivers' reply parsers: turns the driver's receive buffer into records.
// The buffer is the driver's, not copied; a parser may write terminators into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "scantool/ScanToolResponse.h"

class ScanToolResponseParser {
 public:
  ScanToolResponseParser(std::uint8_t* bytes, std::size_t length) : _bytes(bytes), _length(length) {}
  virtual ~ScanToolResponseParser() = default;

  // A null buffer leaves both fields unchanged.
  void setBytes(std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr) return;
    _bytes = bytes;
    _length = length;
  }
  const std::uint8_t* bytes() const { return _bytes; }
  std::size_t length() const { return _length; }

  // Records in order, or none when the buffer holds no data reply.
  virtual std::optional<ScanToolResponseList> parseResponse(std::int32_t protocol);

 protected:
  std::uint8_t* _bytes;
  std::size_t _length;
};
