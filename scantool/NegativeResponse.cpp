#include "scantool/NegativeResponse.h"

#include <algorithm>
#include <cstdio>

#include "scantool/ScanToolServices.h"

namespace {

struct NamedResponseCode {
  std::uint8_t code;
  const char* reason;
};

constexpr NamedResponseCode kNamedResponseCodes[] = {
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
  if (bytes.size() < 3 || bytes[0] != kNegativeResponseServiceByte) return std::nullopt;
  return NegativeResponse{bytes[1], bytes[2]};
}

std::optional<NegativeResponse> negativeResponseOf(const ScanToolResponse& record) {
  return negativeResponseIn(record.rawData().value_or(Bytes{}));
}

std::string negativeResponseReason(std::uint8_t code) {
  for (const auto& named : kNamedResponseCodes)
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

bool settleNegativeResponses(ScanToolResponseList& records, const ScanToolCommandPtr& request) {
  if (records.empty()) return false;
  auto pending = [](const ScanToolResponsePtr& record) {
    auto refusal = record ? negativeResponseOf(*record) : std::nullopt;
    return refusal && refusal->code == kNegativeResponseCodePending;
  };
  records.erase(std::remove_if(records.begin(), records.end(), pending), records.end());
  if (records.empty()) return true;
  for (const auto& record : records) {
    auto refusal = record ? negativeResponseOf(*record) : std::nullopt;
    if (refusal && request && refusal->service == kScanToolModeRequestCurrentPowertrainDiagnosticData &&
        request->mode() == refusal->service) {
      record->setPid(request->pid());
    } else if (refusal && request && request->customParameter() && request->mode() == refusal->service) {
      record->setPid(request->customPid());
    }
  }
  return false;
}

std::optional<NegativeResponse> refusalOfService(const ScanToolResponseList& replies, std::uint8_t service) {
  for (const ScanToolResponsePtr& reply : replies) {
    auto refusal = reply ? negativeResponseOf(*reply) : std::nullopt;
    if (refusal && refusal->service == service && refusal->code != kNegativeResponseCodePending) return refusal;
  }
  return std::nullopt;
}

ScanToolResponsePtr firstReplyWithData(const ScanToolResponseList& replies) {
  for (const ScanToolResponsePtr& reply : replies) {
    if (reply && !negativeResponseOf(*reply)) return reply;
  }
  return nullptr;
}
