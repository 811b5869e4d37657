// GoLink data frames (one per answering control unit, several may follow each
// other) into reply records.
#pragma once

#include "scantool/ScanToolResponseParser.h"

class GoLinkResponseParser : public ScanToolResponseParser {
 public:
  using ScanToolResponseParser::ScanToolResponseParser;
  std::optional<ScanToolResponseList> parseResponse(std::int32_t protocol) override;
};
