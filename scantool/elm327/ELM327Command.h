// An ELM327 command: the text the adapter reads, ended by a carriage return on the wire.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scantool/ScanToolCommand.h"
#include "scantool/ScanToolServices.h"

class ELM327Command : public ScanToolCommand {
 public:
  explicit ELM327Command(std::string commandString) : _command(std::move(commandString)) {}
  static std::shared_ptr<ELM327Command> initWithCommandString(const std::string& text);

  static std::shared_ptr<ELM327Command> commandForReset();          // "AT WS"
  static std::shared_ptr<ELM327Command> commandForEchoOff();        // "AT E0"
  static std::shared_ptr<ELM327Command> commandForReadVersionID();  // "AT I"
  static std::shared_ptr<ELM327Command> commandForReadProtocol();   // "AT DPN"
  static std::shared_ptr<ELM327Command> commandForReadVoltage();    // "AT RV"
  static std::shared_ptr<ELM327Command> commandForAdaptiveTiming();  // "AT AT1"
  static std::shared_ptr<ELM327Command> commandForSpacesOff();        // "AT S0"
  // "%02x %02x" of service and PID ("01 0c"); the service alone for a PID above 78.
  // A payload is kept in the command but not sent. A response count (1 to 15) is appended
  // ("01 0c 1"): the adapter answers once that many units have, without its time-out.
  static std::shared_ptr<ELM327Command> commandForOBD2PidData(unsigned service, unsigned pid, const OptionalBytes& data,
                                                              unsigned expectedReplies = 0);
  // Service 01 for several PIDs in one request ("01 0c 0d 05"), with a response count as above.
  static std::shared_ptr<ELM327Command> commandForPidList(const std::vector<std::uint8_t>& pids, unsigned expectedReplies);
  // A maker's parameter: its service and PID bytes ("22 f4 0d"), marked as custom parameter index.
  static std::shared_ptr<ELM327Command> commandForCustomRequest(const ScanToolCustomRequest& request, std::size_t index);
  // "AT SH 7E0": the header of the requests that follow.
  static std::shared_ptr<ELM327Command> commandForSetHeader(const std::string& header);
  unsigned expectedReplies() const { return _expectedReplies; }
  // The service 01 PIDs a request asks for: more than one for a PID list.
  const std::vector<std::uint8_t>& pids() const { return _pids; }
  // The header a custom parameter's request goes with; none: the adapter's own.
  const std::optional<std::string>& header() const { return _header; }

  const std::string& commandString() const { return _command; }
  void setCommandString(const std::string& text) { _command = text; }

  // Appends one carriage return to the held text and returns it as ASCII bytes:
  // call it once per command, when sending.
  Bytes data() override;
  // The text without the carriage returns that sending appended.
  std::string description() const override;

 private:
  std::string _command;
  unsigned _expectedReplies = 0;
  std::vector<std::uint8_t> _pids;
  std::optional<std::string> _header;
};
