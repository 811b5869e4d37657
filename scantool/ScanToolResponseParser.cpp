#include "scantool/ScanToolResponseParser.h"

#include "platform/Errors.h"

std::optional<ScanToolResponseList> ScanToolResponseParser::parseResponse(std::int32_t) {
  throw NotImplementedError("ScanToolResponseParser::parseResponse");
}
