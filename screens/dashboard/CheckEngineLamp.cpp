#include "screens/dashboard/CheckEngineLamp.h"

#include "sensors/Sensor.h"

namespace {

std::optional<CheckEngineLamp::CodeList> noneWhenEmpty(CheckEngineLamp::CodeList codes) {
  if (codes.empty()) return std::nullopt;
  return codes;
}

}  // namespace

bool CheckEngineLamp::milStatusReceived(const Sensor& sensor) {
  if (sensor.pid() != 0x01) return false;
  if (sensor.isMILActive() && sensor.troubleCodeCount() > 0) {
    _active = true;
    return true;
  }
  _currentTroubleCodes.reset();
  if (!hasPendingCodes()) _active = false;
  return false;
}

void CheckEngineLamp::storedCodesReceived(CodeList codes) { _currentTroubleCodes = noneWhenEmpty(std::move(codes)); }

void CheckEngineLamp::pendingCodesReceived(CodeList codes) {
  _pendingTroubleCodes = noneWhenEmpty(std::move(codes));
  if (hasPendingCodes()) _active = true;
}

void CheckEngineLamp::cleared() {
  _currentTroubleCodes.reset();
  _pendingTroubleCodes.reset();
  _active = false;
}
