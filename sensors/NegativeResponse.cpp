#include "sensors/NegativeResponse.h"

#include <cstdio>

namespace {

struct NegativeResponseName {
  std::uint8_t code;
  const char* reason;
};

constexpr NegativeResponseName kNegativeResponseNames[] = {
    {0x10, "general reject"},
    {0x11, "service not supported"},
    {0x12, "sub-function not supported"},
    {0x13, "incorrect message length or invalid format"},
    {0x14, "response too long"},
    {0x21, "busy, repeat request"},
    {0x22, "conditions not correct"},
    {0x24, "request sequence error"},
    {0x25, "no response from sub-net component"},
    {0x26, "failure prevents execution of requested action"},
    {0x31, "request out of range"},
    {0x33, "security access denied"},
    {0x35, "invalid key"},
    {0x36, "exceeded number of attempts"},
    {0x37, "required time delay not expired"},
    {0x70, "upload/download not accepted"},
    {0x71, "transfer data suspended"},
    {0x72, "general programming failure"},
    {0x73, "wrong block sequence counter"},
    {0x78, "request correctly received, response pending"},
    {0x7E, "sub-function not supported in active session"},
    {0x7F, "service not supported in active session"},
};

}  // namespace

std::optional<NegativeResponse> negativeResponseIn(const Bytes& bytes) {
  if (bytes.size() < 3 || bytes[0] != 0x7F) return std::nullopt;
  return NegativeResponse{bytes[1], bytes[2]};
}

std::string negativeResponseReason(std::uint8_t code) {
  for (const auto& named : kNegativeResponseNames)
    if (named.code == code) return named.reason;
  char text[24];
  std::snprintf(text, sizeof text, "response code %02X", code);
  return text;
}

std::string negativeResponseText(const NegativeResponse& response) {
  char bytes[16];
  std::snprintf(bytes, sizeof bytes, "7F %02X %02X", response.service, response.code);
  return "the car refused the request: " + negativeResponseReason(response.code) + " (" + bytes + ")";
}

std::optional<NegativeResponse> refusalOfService(const ScanToolResponseList& replies, std::uint8_t service) {
  for (const ScanToolResponsePtr& reply : replies) {
    if (!reply) continue;
    auto refusal = negativeResponseIn(reply->rawData().value_or(Bytes{}));
    if (refusal && refusal->service == service && refusal->code != kResponsePendingCode) return refusal;
  }
  return std::nullopt;
}

ScanToolResponsePtr firstReplyWithData(const ScanToolResponseList& replies) {
  for (const ScanToolResponsePtr& reply : replies) {
    if (reply && !negativeResponseIn(reply->rawData().value_or(Bytes{}))) return reply;
  }
  return nullptr;
}
