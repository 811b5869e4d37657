#include "sensors/TroubleCodeReplies.h"

#include <algorithm>

TroubleCodeList troubleCodesOfReplies(const ScanToolResponseList& replies, std::uint32_t service) {
  TroubleCodeList codes;
  for (const ScanToolResponsePtr& reply : replies) {
    if (!reply || reply->mode() != service) continue;
    for (const std::string& code : Sensor::troubleCodesForResponse(*reply).value_or(TroubleCodeList{})) {
      if (code == "P0000" || std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
      codes.push_back(code);
    }
  }
  return codes;
}
