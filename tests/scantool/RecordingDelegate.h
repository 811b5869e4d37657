// A delegate that records every event it gets, and whether it got it on the main thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "scantool/ScanTool.h"

class RecordingDelegate : public ScanToolDelegate {
 public:
  void scanDidStart(ScanTool&) override { note("didStart"); }
  void scanDidCancel(ScanTool&) override { note("didCancel"); }
  void scanToolWillSleep(ScanTool&) override { note("willSleep"); }
  void scanToolDidConnect(ScanTool&) override { note("didConnect"); }
  void scanToolDidDisconnect(ScanTool&) override { note("didDisconnect"); }
  void scanToolDidInitialize(ScanTool&) override { note("didInitialize"); }
  void scanToolDidFailToInitialize(ScanTool&) override { note("didFailToInitialize"); }
  void scanToolDidReceiveResponse(ScanTool&, const std::optional<ScanToolResponseList>& list) override {
    note(list ? "response" : "noData");
    if (list) {
      for (const auto& record : *list) responses.push_back(record);
    }
  }
  void scanToolDidReceiveNonDataReply(ScanTool&, const ScanToolCommandPtr& command, const std::string&) override {
    if (command) unanswered.push_back(command);
  }
  void scanToolDidReceiveVoltage(ScanTool&, const std::string& text) override {
    note("voltage");
    voltages.push_back(text);
  }
  void scanToolDidTimeoutOnCommand(ScanTool&, const ScanToolCommandPtr& command) override {
    note("timeout:" + command->description());
  }
  void scanToolDidReceiveError(ScanTool&, const std::optional<PlatformError>&) override { note("error"); }

  bool has(const std::string& event) const { return count(event) > 0; }
  std::size_t count(const std::string& event) const {
    std::size_t n = 0;
    for (const auto& e : events) n += e == event ? 1u : 0u;
    return n;
  }

  std::vector<std::string> events;
  ScanToolResponseList responses;
  std::vector<ScanToolCommandPtr> unanswered;  // requests answered without data
  std::vector<std::string> voltages;
  bool allOnMainThread = true;

 private:
  void note(const std::string& event) {
    allOnMainThread = allOnMainThread && mainRunLoop().isMainThread();
    events.push_back(event);
  }
};
