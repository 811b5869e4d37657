#include "sensors/MonitorTestsWalk.h"

#include <algorithm>

#include "sensors/SupportBitmap.h"

namespace monitortestswalk {
namespace {

constexpr std::uint8_t kMonitorReplyService = 0x46;
constexpr std::uint8_t kLastGroup = 0xE0;

bool isGroup(std::uint8_t id) { return id % 0x20 == 0; }

}  // namespace
}  // namespace monitortestswalk

bool MonitorTestsWalk::answersRequest(const Bytes& message) const {
  return !_done && message.size() >= 2 && message[0] == monitortestswalk::kMonitorReplyService && message[1] == _asking;
}

std::optional<std::string> MonitorTestsWalk::take(const std::vector<UnitMessage>& messages) {
  if (_done) return std::nullopt;
  if (monitortestswalk::isGroup(_asking)) {
    bool more = false;
    for (const auto& unit : messages) {
      if (!answersRequest(unit.message)) continue;
      SupportBitmap listed = listedInBitmap(Bytes(unit.message.begin() + 2, unit.message.end()), _asking);
      _listed.insert(listed.listed.begin(), listed.listed.end());
      more = more || listed.moreGroups;
    }
    if (more && _asking < monitortestswalk::kLastGroup) {
      _asking = static_cast<std::uint8_t>(_asking + 0x20);
      return std::nullopt;
    }
    askNextListed();
    return std::nullopt;
  }
  for (const auto& unit : messages) {
    if (!answersRequest(unit.message)) continue;
    MonitorTestReading reading = readMonitorTests(unit.message, _can);
    if (!reading.problem.empty()) {
      _done = true;
      return reading.problem;
    }
    _tests.insert(_tests.end(), reading.tests.begin(), reading.tests.end());
  }
  askNextListed();
  return std::nullopt;
}

void MonitorTestsWalk::askNextListed() {
  auto next = _listed.upper_bound(_lastListedAsked);
  if (next == _listed.end()) {
    _done = true;
    return;
  }
  _lastListedAsked = _asking = *next;
}

std::vector<MonitorTestResult> MonitorTestsWalk::results() const {
  std::vector<MonitorTestResult> tests = _tests;
  std::stable_partition(tests.begin(), tests.end(), [](const MonitorTestResult& test) { return !test.passed; });
  return tests;
}
