// The Kestrix Wi-Fi adapter on the polled TCP transport. The handshake goes
// ping, read protocol, read version, read serial number, the supported-PID
// requests (00, then 20 and 40 as the car reports), start protocol search, read
// chip identification; each reply sets one bit of _initState (the chip
// identification sets 0x20) and initialisation is complete at 0x3F.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scantool/WifiScanTool.h"
#include "scantool/kestrix/KestrixWifiCommand.h"
#include "scantool/kestrix/KestrixWifiResponseParser.h"

enum KestrixInitBits : int {
  KESTRIX_INIT_PING = 0x01,
  KESTRIX_INIT_PROTOCOL_SEARCH = 0x02,
  KESTRIX_INIT_PROTOCOL = 0x04,
  KESTRIX_INIT_VERSION = 0x08,
  KESTRIX_INIT_SERIAL_NUMBER = 0x10,
  KESTRIX_INIT_CHIP_ID = 0x20,
  KESTRIX_INIT_COMPLETE = 0x3F,
};

class KestrixWifi : public WifiScanTool {
 public:
  std::string scanToolName() const override { return "Kestrix"; }
  int initState() const { return _initState; }

  ScanToolCommandPtr commandForPing() override;
  ScanToolCommandPtr commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid,
                                                const OptionalBytes& data) override;
  ScanToolCommandPtr commandForReadSerialNumber() override;
  ScanToolCommandPtr commandForReadVersionNumber() override;
  ScanToolCommandPtr commandForReadProtocol() override;
  ScanToolCommandPtr commandForReadChipID() override;
  ScanToolCommandPtr commandForSetAutoSearchMode() override;
  ScanToolCommandPtr commandForSetSerialNumber() override;
  ScanToolCommandPtr commandForTestForMultipleECUs() override;
  ScanToolCommandPtr commandForStartProtocolSearch() override;
  ScanToolCommandPtr commandForGetBatteryVoltage() override;

  void initScanTool() override;

 protected:
  KestrixWifi() : WifiScanTool(kScanToolDeviceTypeKestrixWifi) {}
  friend class ScanTool;

 private:
  // Reads what has arrived; the length of the complete frame at the buffer's start, or 0.
  std::size_t readFrame();
  void dropFrame(std::size_t length);
  std::optional<ScanToolResponseList> parseFrame(std::size_t length);

  void readInitResponse();
  void readDataResponse();
  void handleInitReply(std::size_t length);
  void handleSupportedPIDReply(std::size_t length);
  void discardPartialReply() override;
  void readAvailableBytes() override;

  int _initState = 0;
  std::unique_ptr<KestrixWifiResponseParser> _parser;
  std::uint8_t _readBuf[512] = {};
  std::size_t _readBufIndex = 0;
};
