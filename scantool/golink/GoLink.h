// The GoLink accessory adapter. Event driven: each complete reply frame that
// arrives on the channel triggers the next request.
//
// Frames are taken by their length byte: a reply split across reads is held until its
// last frame is whole.
//
// The adapter says nothing until asked, so the exchange starts when the channel's
// output stream reports open-completed: initialisation sends the bus-type request
// then. Between replies, a turn of the event loop sends the next request when the
// tool is idle with nothing in flight (after initialisation, or after a turn that
// had nothing to send), and gives up on a reply that has not come in time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scantool/AwaitedCommand.h"
#include "scantool/EAScanTool.h"
#include "scantool/golink/GoLinkCommand.h"
#include "scantool/golink/GoLinkFrames.h"

enum GoLinkInitState : int {
  GOLINK_INIT_STATE_BUS_TYPE = 1,
  GOLINK_INIT_STATE_PID_SEARCH = 2,
  GOLINK_INIT_STATE_SEARCH_DONE = 4,
};

// The adapter's bus types 0 to 9 as the scan engine's bus protocol codes.
extern const int _golink_protocol_map[kGoLinkBusTypeCount];

class GoLink : public EAScanTool {
 public:
  std::string scanToolName() const override { return "GoLink"; }
  int initState() const { return _initState; }

  ScanToolCommandPtr commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid,
                                                const OptionalBytes& data) override;
  ScanToolCommandPtr commandForGetBatteryVoltage() override { return nullptr; }
  ScanToolCommandPtr commandForReadProtocol() override { return nullptr; }
  ScanToolCommandPtr commandForReadVersionNumber() override { return nullptr; }
  ScanToolCommandPtr commandForStartProtocolSearch() override { return nullptr; }
  ScanToolCommandPtr commandForTestForMultipleECUs() override { return nullptr; }
  ScanToolCommandPtr commandForSetSerialNumber() override { return nullptr; }
  ScanToolCommandPtr commandForSetAutoSearchMode() override { return nullptr; }
  ScanToolCommandPtr commandForReadChipID() override { return nullptr; }
  ScanToolCommandPtr commandForReadSerialNumber() override { return nullptr; }
  ScanToolCommandPtr commandForPing() override { return nullptr; }
  ScanToolCommandPtr commandForInitState(int step);

  void initScanTool() override;
  void handleReadData() override;
  void processDataFrameLength(const std::uint8_t* bytes, std::size_t length);
  void processErrorFrame(const std::uint8_t* frame);
  void processSystemFrame(const std::uint8_t* frame);

 protected:
  GoLink() : EAScanTool(kScanToolDeviceTypeGoLink, kGoLinkProtocolString) {}
  friend class ScanTool;

  void channelDidOpen() override { initScanTool(); }
  void eventLoopDidTurn() override;

 private:
  void clearBuffer();
  // Bytes still to come before every frame held is whole; 0 when they all are.
  std::size_t bytesMissing() const;
  // Drops what is held and what is waiting on the channel: the rest of a reply that overflowed.
  void discardInput();
  void sendNextCommand();

  int _initState = GOLINK_INIT_STATE_BUS_TYPE;
  std::uint8_t _readBuf[128] = {};
  std::size_t _readBufLength = 0;
  bool _sendRPM = false;
  AwaitedCommand _awaited;
};
