// The ELM327 Wi-Fi adapter: initialisation (warm start, echo off, identification,
// supported-PID bitmaps, bus protocol), then framing every reply on the ">" prompt
// and delivering its records or the supply-voltage text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "scantool/WifiScanTool.h"
#include "scantool/elm327/ELM327Command.h"
#include "scantool/elm327/ELM327ResponseParser.h"

enum ELM327InitState : int {
  ELM327_INIT_STATE_COMPLETE_IDLE = 0,
  ELM327_INIT_STATE_RESET = 1,
  ELM327_INIT_STATE_ECHO_OFF = 2,
  ELM327_INIT_STATE_VERSION = 4,
  ELM327_INIT_STATE_PID_SEARCH = 8,
  ELM327_INIT_STATE_PROTOCOL = 16,
  ELM327_INIT_STATE_COMPLETE = 32,
  ELM327_INIT_STATE_ADAPTIVE_TIMING = 64,  // fast pacing only, after echo off
  ELM327_INIT_STATE_SPACES_OFF = 128,      // fast pacing on a serial line, after adaptive timing
};

// The adapter's protocol numbers 0 to C as the bus protocol codes of the scan engine.
extern const int _elm_protocol_map[13];

class ELM327 : public WifiScanTool {
 public:
  std::string scanToolName() const override { return "ELM327"; }
  int initState() const { return _initState; }

  static std::shared_ptr<ELM327Command> commandForInitState(int state, unsigned pidGroup);

  ScanToolCommandPtr commandForGetBatteryVoltage() override;
  ScanToolCommandPtr commandForReadProtocol() override;
  ScanToolCommandPtr commandForReadVersionNumber() override;
  ScanToolCommandPtr commandForGenericOBDPidData(std::uint8_t service, std::uint8_t pid,
                                                const OptionalBytes& data) override;
  ScanToolCommandPtr commandForTargetPid(std::uint8_t pid) override;
  bool asksForCustomParameters() const override { return true; }
  ScanToolCommandPtr commandForCustomRequest(const ScanToolCustomRequest& request, std::size_t index) override;
  ScanToolCommandPtr commandForStartProtocolSearch() override { return nullptr; }
  ScanToolCommandPtr commandForTestForMultipleECUs() override { return nullptr; }
  ScanToolCommandPtr commandForSetSerialNumber() override { return nullptr; }
  ScanToolCommandPtr commandForSetAutoSearchMode() override { return nullptr; }
  ScanToolCommandPtr commandForReadChipID() override { return nullptr; }
  ScanToolCommandPtr commandForReadSerialNumber() override { return nullptr; }
  ScanToolCommandPtr commandForPing() override { return nullptr; }

  void initScanTool() override;
  void sendCommandInitCommand(const ScanToolCommandPtr& command, bool initCommand) override;
  bool initialisationReplyUnderWay() const override;

 protected:
  ELM327() : WifiScanTool(kScanToolDeviceTypeELM327) {}
  friend class ScanTool;

 private:
  // Discarded: a reply too long for the buffer has ended; Malformed: one with a ">" inside
  // its text has. None of either is kept.
  enum class Framing { Incomplete, Complete, Discarded, Malformed, NothingRead };
  Framing readAndFrame(bool logLength);
  void clearBuffer();
  bool isErrorReply() const { return _readBufLength > 0 && _readBuf[0] == '?'; }
  std::string replyText() const { return std::string(reinterpret_cast<const char*>(_readBuf), _readBufLength); }
  // The adapter's message in a reply without data: its last line, without the prompt ("NO DATA").
  std::string nonDataReplyText() const;
  void parseInto(std::int32_t protocol, std::optional<ScanToolResponseList>& records);

  // Tells the initialisation wait which step is next: its rank in the sequence and name.
  void reportInitialisationStep();
  // After a reply of nothing but "7F xx 78": what came behind its prompt is the start of
  // the final reply, so it goes back into the buffer. False when that holds no prompt yet.
  bool keepBytesAfterPrompt();

  void readInitResponse();
  void readDataResponse();
  void readVoltageResponse();
  void handleInitReply();
  void startInitialisationAgain();
  void refuseInitReply();
  void sendInitCommand();
  void discardPartialReply() override;
  void readAvailableBytes() override;

  int _initState = 0;
  std::unique_ptr<ELM327ResponseParser> _parser;
  std::uint8_t _readBuf[512] = {};
  std::size_t _readBufLength = 0;

  // Fast pacing: how many control units answer each service 01 PID, learnt from the
  // replies (0: not known yet), sent as the response count; some clones refuse counts.
  void learnUnitCount(const std::optional<ScanToolResponseList>& records);
  std::array<std::uint8_t, 256> _unitsAnswering{};
  bool _responseCountRefused = false;
  std::shared_ptr<ELM327Command> _lastRequest;  // the request whose reply is due
  // The response count for a request of these PIDs: the most units any of them had, once
  // all are known.
  unsigned responseCountFor(const std::vector<std::uint8_t>& pids) const;

  // Fast pacing on CAN: up to six targets in one request, while the adapter and the car
  // answer them so; a refusal or a reply that does not split turns it off for the connection.
  bool multiPidRequestsWork() const;
  // Makes the records of a reply to several PIDs one per PID and unit; false when the reply
  // refused them or did not split, after its PIDs have been queued to be asked one by one.
  bool splitMultiPidReply(std::optional<ScanToolResponseList>& records, const std::string& nonDataText);
  bool _multiPidRefused = false;

  // A custom parameter's header is set (AT SH) just before its request, and the adapter's
  // own is set back before any other request: "" stands for the adapter's own, "?" for a
  // header not known after a lost reply (sent again either way).
  struct HeaderChange {
    std::string header;
    ScanToolCommandPtr then;  // the request that goes out once the adapter took it
  };
  // The adapter's own header on this bus ("7DF"); empty when the bus is not known.
  std::string defaultHeader() const;
  bool sendHeaderChangeFirst(const ScanToolCommandPtr& command);
  void readHeaderReply();
  std::string _adapterHeader;
  std::optional<HeaderChange> _headerChange;  // while the reply to AT SH is due

  std::string _afterPrompt;      // bytes that came behind the prompt of the last framed reply
  std::string _lastCommandText;  // to recognise an echo of it
  bool _discardingOverlongReply = false;  // until the prompt of a reply the buffer could not hold
};
