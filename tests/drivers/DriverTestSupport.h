// Shared by the driver tests: fast pacing, test cars, and a scan that cleans up after itself.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "scantool/ScanTool.h"
#include "tests/scantool/RecordingDelegate.h"
#include "tests/support/TestSupport.h"
#include "tools/simcar/CarProfile.h"

namespace drivertest {

using namespace std::chrono_literals;

inline ScanToolPacing fastPacing() {
  ScanToolPacing pacing;
  pacing.initPollInterval = 20ms;
  pacing.initPollLimit = 20;
  pacing.cycle = 1ms;
  pacing.writePause = 0ms;
  pacing.replyTimeLimit = 300ms;
  return pacing;
}

// A car of the given adapter protocol number with one or two control units.
inline simcar::CarProfile car(int protocolNumber, bool twoUnits = false) {
  bool can29 = protocolNumber == 7 || protocolNumber == 9;
  bool can = protocolNumber >= 6;
  std::string engine = can29 ? "18DAF110" : can ? "7E8" : "10";
  std::string gearbox = can29 ? "18DAF118" : can ? "7E9" : "18";
  std::string text = R"({"name": "test car", "protocol": ")" + std::to_string(protocolNumber) + R"(", "ecus": [
      {"name": "engine", "address": ")" + engine + R"(", "pids": ["01", "04", "05", "0C", "0D", "0F", "21", "2F", "42"],
       "storedCodes": ["P0133", "P0420"], "pendingCodes": ["P0171"]})";
  if (twoUnits) text += R"(, {"name": "gearbox", "address": ")" + gearbox + R"(", "pids": ["0C", "0D"]})";
  return simcar::parseCarProfile(text + "]}");
}

// The supported list that car(...)'s engine unit gives: its PIDs of 78 or less.
inline std::vector<int> engineUnitPids() { return {0x01, 0x04, 0x05, 0x0C, 0x0D, 0x0F, 0x21, 0x2F, 0x42}; }

struct Scan {
  explicit Scan(std::shared_ptr<ScanTool> scanTool) : tool(std::move(scanTool)) {
    tool->setPacing(fastPacing());
    tool->setDelegate(delegate);
  }
  ~Scan() {
    if (tool->scanning()) tool->cancelScan();
    pumpUntil([&] { return delegate->has("didCancel"); }, 5s);
  }
  bool waitFor(const std::string& event, std::chrono::milliseconds timeout = 10s) {
    return pumpUntil([&] { return delegate->has(event); }, timeout);
  }
  std::shared_ptr<ScanTool> tool;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

}  // namespace drivertest
