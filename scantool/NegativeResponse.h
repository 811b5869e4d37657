// Negative responses ("7F <service> <code>"): a control unit's refusal of a request, or
// with code 78 its word that the answer is still being worked out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "scantool/ScanToolCommand.h"
#include "scantool/ScanToolResponse.h"

struct NegativeResponse {
  std::uint8_t service = 0;  // the refused request's service
  std::uint8_t code = 0;     // the response code of ISO 14229-1 / ISO 15031-6
};

inline constexpr std::uint8_t kNegativeResponseServiceByte = 0x7F;
inline constexpr std::uint8_t kNegativeResponseCodePending = 0x78;

// The refusal that the bytes hold, when they start with 7F and carry service and code.
std::optional<NegativeResponse> negativeResponseIn(const Bytes& bytes);
std::optional<NegativeResponse> negativeResponseOf(const ScanToolResponse& record);
// "conditions not correct"; "response code 5A" for one that has no name.
std::string negativeResponseReason(std::uint8_t code);
// "the car refused the request: conditions not correct (7F 04 22)"
std::string negativeResponseText(const NegativeResponse& response);

// What a driver does with the records of one reply before it delivers them: "7F xx 78"
// (response pending) records are dropped, since the unit's final answer follows, and a
// refusal of a service 01 request (or of a custom parameter's) takes the PID of that request,
// which the refusal does not repeat. True when the reply held nothing but response-pending records: the final
// answer is still due, and the driver keeps waiting for it.
bool settleNegativeResponses(ScanToolResponseList& records, const ScanToolCommandPtr& request);

// A unit's final refusal of `service` among the replies to one request (a "still working"
// is no answer yet): the first one received, none when no unit refused.
std::optional<NegativeResponse> refusalOfService(const ScanToolResponseList& replies, std::uint8_t service);
// The first reply that is no refusal, none when there is none.
ScanToolResponsePtr firstReplyWithData(const ScanToolResponseList& replies);
