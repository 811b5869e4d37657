#include "sensors/UnitMessage.h"

#include "sensors/TroubleCodeReply.h"

std::vector<UnitMessage> unitMessagesOf(const ScanToolResponseList& records) {
  std::vector<UnitMessage> messages;
  for (const ScanToolResponsePtr& record : records) {
    if (record) messages.push_back({record->ecuAddress(), serviceMessageOf(*record)});
  }
  return messages;
}
