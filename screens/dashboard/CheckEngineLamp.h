// The dashboard's check-engine lamp and the code lists behind it. The lamp follows the
// PID 0x01 status, but pending codes keep it lit after the stored ones are gone.
#pragma once

#include <optional>
#include <string>
#include <vector>

class Sensor;

class CheckEngineLamp {
 public:
  using CodeList = std::vector<std::string>;

  // A PID 0x01 status; other sensors change nothing. True when the stored codes should be
  // asked for (the lamp is lit and the car counts codes).
  bool milStatusReceived(const Sensor& sensor);
  // Service 03 and 07 replies; an empty list is kept as none.
  void storedCodesReceived(CodeList codes);
  void pendingCodesReceived(CodeList codes);
  // The codes were cleared on the car.
  void cleared();

  bool active() const { return _active; }
  const std::optional<CodeList>& currentTroubleCodes() const { return _currentTroubleCodes; }
  const std::optional<CodeList>& pendingTroubleCodes() const { return _pendingTroubleCodes; }

 private:
  bool hasPendingCodes() const { return _pendingTroubleCodes && !_pendingTroubleCodes->empty(); }

  bool _active = false;
  std::optional<CodeList> _currentTroubleCodes;
  std::optional<CodeList> _pendingTroubleCodes;
};
