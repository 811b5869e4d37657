#include "scantool/MultiPidReply.h"

#include <algorithm>
#include <cstdio>

#include "scantool/PidDataLength.h"

namespace {

std::string multiPidProblem(const char* what, unsigned pid) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %02X", what, pid);
  return text;
}

}  // namespace

MultiPidSplit splitMultiPidMessage(const Bytes& message, const std::vector<std::uint8_t>& asked) {
  MultiPidSplit split;
  if (message.empty() || message[0] != 0x41) {
    split.problem = "not a service 01 answer";
    return split;
  }
  std::size_t at = 1;
  while (at < message.size()) {
    std::uint8_t pid = message[at];
    bool wasAsked = std::find(asked.begin(), asked.end(), pid) != asked.end();
    bool repeated = std::any_of(split.answers.begin(), split.answers.end(), [&](const PidAnswer& a) { return a.pid == pid; });
    std::optional<std::size_t> length = service01DataLength(pid);
    if (!wasAsked || repeated) split.problem = multiPidProblem("unexpected PID", pid);
    else if (!length) split.problem = multiPidProblem("unknown length of PID", pid);
    else if (at + 1 + *length > message.size()) split.problem = multiPidProblem("data cut short for PID", pid);
    if (!split.problem.empty()) return split;
    auto begin = message.begin() + static_cast<std::ptrdiff_t>(at + 1);
    split.answers.push_back({pid, Bytes(begin, begin + static_cast<std::ptrdiff_t>(*length))});
    at += 1 + *length;
  }
  if (split.answers.empty()) split.problem = "no PID in the answer";
  return split;
}

std::vector<ScanToolResponseList> recordsPerPid(const ScanToolResponseList& records) {
  std::vector<ScanToolResponseList> lists;
  for (const ScanToolResponsePtr& record : records) {
    auto same = std::find_if(lists.begin(), lists.end(),
                             [&](const ScanToolResponseList& list) { return list.front()->pid() == record->pid(); });
    if (same == lists.end()) lists.push_back({record});
    else same->push_back(record);
  }
  return lists;
}
