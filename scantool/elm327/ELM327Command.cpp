#include "scantool/elm327/ELM327Command.h"

#include <cstdio>

#include "platform/Log.h"
#include "scantool/ScanTool.h"

std::shared_ptr<ELM327Command> ELM327Command::initWithCommandString(const std::string& text) {
  return std::make_shared<ELM327Command>(text);
}

std::shared_ptr<ELM327Command> ELM327Command::commandForReset() { return initWithCommandString("AT WS"); }
std::shared_ptr<ELM327Command> ELM327Command::commandForEchoOff() { return initWithCommandString("AT E0"); }
std::shared_ptr<ELM327Command> ELM327Command::commandForReadVersionID() { return initWithCommandString("AT I"); }
std::shared_ptr<ELM327Command> ELM327Command::commandForReadProtocol() { return initWithCommandString("AT DPN"); }
std::shared_ptr<ELM327Command> ELM327Command::commandForReadVoltage() { return initWithCommandString("AT RV"); }
std::shared_ptr<ELM327Command> ELM327Command::commandForAdaptiveTiming() { return initWithCommandString("AT AT1"); }
std::shared_ptr<ELM327Command> ELM327Command::commandForSpacesOff() { return initWithCommandString("AT S0"); }

std::shared_ptr<ELM327Command> ELM327Command::commandForOBD2PidData(unsigned service, unsigned pid,
                                                                    const OptionalBytes& data, unsigned expectedReplies) {
  char text[16];
  if (!scanToolRequestSendsPid(service, pid)) {
    std::snprintf(text, sizeof text, "%02x", service & 0xFF);
    expectedReplies = 0;
  } else if (expectedReplies > 0 && expectedReplies <= 15) {
    std::snprintf(text, sizeof text, "%02x %02x %X", service & 0xFF, pid & 0xFF, expectedReplies);
  } else {
    expectedReplies = 0;
    std::snprintf(text, sizeof text, "%02x %02x", service & 0xFF, pid & 0xFF);
  }
  std::string line = text;
  // A freeze-frame request names its frame after the PID; service 01 sends no payload.
  if (service == kScanToolModeRequestPowertrainFreezeFrameData && data && scanToolRequestSendsPid(service, pid)) {
    for (std::uint8_t byte : *data) {
      char pair[4];
      std::snprintf(pair, sizeof pair, " %02x", static_cast<unsigned>(byte));
      line += pair;
    }
  }
  auto command = initWithCommandString(line);
  command->_expectedReplies = expectedReplies;
  command->setMode(static_cast<std::uint8_t>(service));
  command->setPid(static_cast<std::uint8_t>(pid));
  command->setData(data);
  if (service == kScanToolModeRequestCurrentPowertrainDiagnosticData) command->_pids = {static_cast<std::uint8_t>(pid)};
  return command;
}

std::shared_ptr<ELM327Command> ELM327Command::commandForPidList(const std::vector<std::uint8_t>& pids,
                                                                unsigned expectedReplies) {
  std::string line = "01";
  char pair[4];
  for (std::uint8_t pid : pids) {
    std::snprintf(pair, sizeof pair, " %02x", static_cast<unsigned>(pid));
    line += pair;
  }
  if (expectedReplies > 15) expectedReplies = 0;
  if (expectedReplies > 0) {
    std::snprintf(pair, sizeof pair, " %X", expectedReplies);
    line += pair;
  }
  auto command = initWithCommandString(line);
  command->_expectedReplies = expectedReplies;
  command->setMode(kScanToolModeRequestCurrentPowertrainDiagnosticData);
  if (!pids.empty()) command->setPid(pids.front());
  command->_pids = pids;
  return command;
}

std::shared_ptr<ELM327Command> ELM327Command::commandForCustomRequest(const ScanToolCustomRequest& request, std::size_t index) {
  char pair[4];
  std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(request.service));
  std::string line = pair;
  for (std::uint8_t byte : request.pid) {
    std::snprintf(pair, sizeof pair, " %02x", static_cast<unsigned>(byte));
    line += pair;
  }
  auto command = initWithCommandString(line);
  command->setMode(request.service);
  if (!request.pid.empty()) command->setPid(request.pid.front());
  command->setData(request.pid);
  command->setCustomParameter(index, request.pidValue());
  command->_header = request.header;
  return command;
}

std::shared_ptr<ELM327Command> ELM327Command::commandForSetHeader(const std::string& header) {
  return initWithCommandString("AT SH " + header);
}

Bytes ELM327Command::data() {
  _command += '\r';
  LOG_DEBUG("Flushing command: %s", _command.c_str());
  return Bytes(_command.begin(), _command.end());
}

std::string ELM327Command::description() const {
  return _command.substr(0, _command.find_last_not_of('\r') + 1);
}
