// Negative responses ("7F <service> <code>"): a car's refusal of a request, in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "scantool/ScanToolResponse.h"

// "Request correctly received, response pending": the unit's real reply follows.
inline constexpr std::uint8_t kResponsePendingCode = 0x78;

struct NegativeResponse {
  std::uint8_t service = 0;  // the refused request's service
  std::uint8_t code = 0;     // the response code of ISO 14229-1 / ISO 15031-6
};

// The refusal that the bytes hold, when they start with 7F.
std::optional<NegativeResponse> negativeResponseIn(const Bytes& bytes);
// "conditions not correct"; "response code 5A" for one that has no name.
std::string negativeResponseReason(std::uint8_t code);
// "the car refused the request: conditions not correct (7F 04 22)"
std::string negativeResponseText(const NegativeResponse& response);

// A unit's final refusal of `service` among the replies to one request: a "still working"
// (78) is no answer yet. The first one received, none when no unit refused.
std::optional<NegativeResponse> refusalOfService(const ScanToolResponseList& replies, std::uint8_t service);

// The first reply that is no refusal (nor a "still working"), none when there is none.
ScanToolResponsePtr firstReplyWithData(const ScanToolResponseList& replies);
