// A screen's delegate role for a scan tool, with a watch on the link: the tool holds its
// delegate weakly and the screen keeps this one strong reference, so events stop reaching
// the screen once it is gone. Every event is passed on to the screen unchanged.
//
// The watch notices a link that died without the adapter closing it (the Wi-Fi gone, the
// adapter unplugged mid-reply): once armed (an initialised scan, which always has requests
// out), no answer at all (no reply, no adapter text, no voltage) within the tool's reply
// time-out and a margin counts as a lost link, reported once through `linkLost` while the
// screen is still the tool's delegate.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "scantool/ScanToolDelegate.h"

class ScanTool;

class ScanLinkWatch : public ScanToolDelegate {
 public:
  // Beyond the tool's own reply time-out: the loop needs a moment to give up and ask again.
  static constexpr std::chrono::milliseconds kMargin{1500};

  ScanLinkWatch(ScanToolDelegate* screen, std::function<void(ScanTool&)> linkLost);

  // From now on silence counts (a scan that is initialised; arms itself when the tool
  // reports its initialisation). A pause, a cancel, a sleep or a disconnect disarms it.
  void arm(ScanTool& tool);
  void disarm();
  bool isArmed() const { return _armed; }

  void scanDidStart(ScanTool& tool) override;
  void scanDidPause(ScanTool& tool) override;
  void scanDidCancel(ScanTool& tool) override;
  void scanToolWillSleep(ScanTool& tool) override;
  void scanToolDidConnect(ScanTool& tool) override;
  void scanToolDidDisconnect(ScanTool& tool) override;
  void scanToolDidInitialize(ScanTool& tool) override;
  void scanToolDidFailToInitialize(ScanTool& tool) override;
  void scanToolDidSendCommand(ScanTool& tool, const ScanToolCommandPtr& command) override;
  void scanToolDidReceiveResponse(ScanTool& tool, const std::optional<ScanToolResponseList>& responses) override;
  bool showsLatestRepliesOnly() const override;
  void scanToolDidReceiveEveryResponse(ScanTool& tool, const ScanToolResponseList& responses) override;
  void scanToolDidReceiveNonDataReply(ScanTool& tool, const ScanToolCommandPtr& command,
                                      const std::string& reply) override;
  void scanToolDidReceiveVoltage(ScanTool& tool, const std::string& voltage) override;
  void scanToolDidTimeoutOnCommand(ScanTool& tool, const ScanToolCommandPtr& command) override;
  void scanToolDidReceiveError(ScanTool& tool, const std::optional<PlatformError>& error) override;

 private:
  void answered();
  void deadlinePassed();

  ScanToolDelegate* _screen;
  std::function<void(ScanTool&)> _linkLost;
  QTimer _deadline;
  ScanTool* _tool = nullptr;  // the tool whose requests are watched; it outlives its screens' roles
  bool _armed = false;
};
