// The service 06 requests that read every monitor test result, one after another: the
// bitmaps of groups 00, 20, 40 ... while each lists the next, then each ID they list (MIDs
// on CAN, TIDs on the older buses) over every unit that answered. drivanta-cli monitors and
// the Monitor Tests screen ask the same requests and collect the answers here.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sensors/MonitorTests.h"
#include "sensors/UnitMessage.h"

class MonitorTestsWalk {
 public:
  explicit MonitorTestsWalk(bool can) : _can(can) {}

  // The ID to ask now; none once every listed one is answered.
  std::optional<std::uint8_t> idToAsk() const { return _done ? std::nullopt : std::optional<std::uint8_t>(_asking); }
  // Does this message (from its service byte on) answer the request out?
  bool answersRequest(const Bytes& message) const;
  // Every unit's messages of the reply to idToAsk() (others are left out), and the walk
  // moves on; a text saying why when a result cannot be read, the walk then stopped.
  std::optional<std::string> take(const std::vector<UnitMessage>& messages);
  // Failures first, otherwise in the order the car gave them.
  std::vector<MonitorTestResult> results() const;

 private:
  void askNextListed();

  bool _can;
  bool _done = false;
  std::uint8_t _asking = 0x00;
  std::uint8_t _lastListedAsked = 0x00;
  std::set<std::uint8_t> _listed;  // over every unit that answered
  std::vector<MonitorTestResult> _tests;
};
