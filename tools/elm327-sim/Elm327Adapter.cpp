#include "tools/elm327-sim/Elm327Adapter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tools/elm327-sim/ReplyFormatter.h"

namespace elmsim {
namespace {

using simcar::BusFamily;
using simcar::ByteList;

constexpr std::size_t kMaxRequestBytes = 8;
constexpr std::size_t kMaxPidsPerRequest = 6;
constexpr std::size_t kCodesPerSerialLine = 3;
constexpr double kTimeoutStepMs = 4.096;  // one step of AT ST

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isHex(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return !text.empty();
}

int hexDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10; }

bool isSerialBus(int protocolNumber) { return !simcar::isCanProtocol(protocolNumber); }
bool isKLine(int protocolNumber) {
  BusFamily family = simcar::busFamilyOf(protocolNumber);
  return family == BusFamily::KLine || family == BusFamily::Kwp;
}

void appendCode(ByteList& bytes, std::uint16_t code) {
  bytes.push_back(static_cast<std::uint8_t>(code >> 8));
  bytes.push_back(static_cast<std::uint8_t>(code & 0xFF));
}

}  // namespace

Elm327Adapter::Elm327Adapter(simcar::SimulatedCar& car, const SimOptions& options)
    : _car(car), _options(options), _clock(options.stepMs) {
  reset();
}

void Elm327Adapter::reset() {
  _echo = !_options.echoOff;
  _linefeeds = _options.linefeeds;
  _spaces = true;
  _headers = false;
  _autoFormat = true;
  _activeProtocol = 0;  // the protocol setting survives a reset, the bus connection does not
  _waitMs = _options.adapterWaitMs;
  _adaptiveTiming = 0;
}

int Elm327Adapter::busDelayMs(int units, int expectedUnits) const {
  if (_options.ecuMs == 0 && _options.adapterWaitMs == 0) return 0;  // the faithful default: at once
  double wait = _waitMs;
  // Adaptive timing waits about as long as the units took to answer (AT2 less than AT1).
  if (_adaptiveTiming == 1) wait = std::min(wait, 2.0 * _options.ecuMs + 2 * kTimeoutStepMs);
  if (_adaptiveTiming == 2) wait = std::min(wait, _options.ecuMs + kTimeoutStepMs);
  if (units == 0) return static_cast<int>(_waitMs);  // nobody answered: the full time-out
  bool counted = expectedUnits > 0 && units >= expectedUnits;
  return _options.ecuMs + (counted ? 0 : static_cast<int>(wait));
}

const char* Elm327Adapter::lineEnd(std::size_t index) const {
  if (_options.mixedLineEnds) return index % 2 ? "\r\n" : "\r";
  return _linefeeds ? "\r\n" : "\r";
}

Reply Elm327Adapter::handle(const std::string& rawCommand) {
  std::string command = normaliseCommand(rawCommand);
  if (command.empty()) command = _lastCommand;  // a bare CR repeats the last command
  if (command.empty()) return {};
  _lastCommand = command;
  bool isAt = startsWith(command, "AT");
  auto answer = _options.answers.find(command);
  if (answer != _options.answers.end()) {
    Reply reply;
    reply.lines = answer->second;
    reply.isObdRequest = !isAt;
    return reply;
  }
  return isAt ? handleAt(command.substr(2)) : handleObd(command);
}

Reply Elm327Adapter::handleAt(const std::string& c) {
  Reply reply;
  auto ok = [&] { reply.lines = {"OK"}; };
  auto flag = [&](const char* name, bool& setting) {
    std::string base(name);
    if (c != base + "0" && c != base + "1") return false;
    setting = c.back() == '1';
    return true;
  };
  bool acceptedOnly = false;  // settings the simulation does not act on
  bool setsFlag = flag("L", _linefeeds) || flag("S", _spaces) || flag("H", _headers) || flag("CAF", _autoFormat) ||
                  flag("M", acceptedOnly) || flag("D", acceptedOnly);
  bool acceptedCommand = c == "AL" || c == "NL" || c == "AR" ||
                         (startsWith(c, "SH") && (c.size() == 5 || c.size() == 8 || c.size() == 10) && isHex(c.substr(2)));
  if (c == "AT0" || c == "AT1" || c == "AT2") {
    _adaptiveTiming = c.back() - '0';
    ok();
  } else if (startsWith(c, "ST") && c.size() == 4 && isHex(c.substr(2))) {
    int steps = hexDigit(c[2]) * 16 + hexDigit(c[3]);
    _waitMs = (steps == 0 ? 0x32 : steps) * kTimeoutStepMs;  // ST 00 means the default
    ok();
  } else if (c == "Z" || c == "WS") {
    reset();
    reply.isReset = true;
    reply.lines = {"", "", _options.versionText};
  } else if (c == "D") {
    reset();
    ok();
  } else if (c == "E0" || c == "E1") {
    if (c == "E1" || !_options.stickyEcho) _echo = c == "E1";
    ok();
  } else if (setsFlag || acceptedCommand) {
    ok();
  } else if (c == "I") {
    reply.lines = {_options.versionText};
  } else if (c == "@1") {
    reply.lines = {"OBDII to RS232 Interpreter"};
  } else if (c == "DPN") {
    reply.lines = {protocolNumberText()};
  } else if (c == "DP") {
    int number = _activeProtocol ? _activeProtocol : _protocolSetting;
    std::string name = _automaticProtocol ? (number ? "AUTO, " + simcar::protocolDescription(number) : "AUTO")
                                          : simcar::protocolDescription(number);
    reply.lines = {name};
  } else if (c == "RV") {
    char volts[16];
    std::snprintf(volts, sizeof volts, "%.1fV", _car.engineAt(_clock.tick()).supplyVolts);
    reply.lines = {volts};
  } else if (c == "IGN") {
    reply.lines = {"ON"};
  } else if (c == "PC") {
    _activeProtocol = 0;
    ok();
  } else if ((startsWith(c, "SP") || startsWith(c, "TP")) && (c.size() == 3 || (c.size() == 4 && c[2] == 'A')) &&
             isHex(c.substr(c.size() - 1)) && hexDigit(c.back()) <= 12) {
    _automaticProtocol = c.size() == 4 || c.back() == '0';
    _protocolSetting = hexDigit(c.back());
    _activeProtocol = 0;
    ok();
  } else {
    reply.lines = {"?"};
  }
  return reply;
}

std::string Elm327Adapter::protocolNumberText() const {
  if (_options.protocolNumberStyle == ProtocolNumberStyle::Zero) return "0";
  int number = _activeProtocol ? _activeProtocol : _protocolSetting;
  char text[4];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(number));
  bool markAutomatic = _automaticProtocol && _options.protocolNumberStyle == ProtocolNumberStyle::Standard;
  return (markAutomatic ? "A" : "") + std::string(text);
}

bool Elm327Adapter::connectBus(Reply& reply) {
  if (_activeProtocol) return true;
  int carProtocol = _car.protocolNumber();
  bool carThere = !_options.noCar;
  if (_automaticProtocol) {
    if (!carThere) {
      reply.searchLines = {"SEARCHING..."};
      reply.lines = {"UNABLE TO CONNECT"};
      return false;
    }
    reply.searchLines = {isKLine(carProtocol) ? "BUS INIT: ...OK" : "SEARCHING..."};
    _activeProtocol = carProtocol;
    return true;
  }
  if (carThere && _protocolSetting == carProtocol) {
    if (isKLine(carProtocol)) reply.searchLines = {"BUS INIT: ...OK"};
    _activeProtocol = carProtocol;
    return true;
  }
  if (simcar::isCanProtocol(_protocolSetting)) reply.lines = {"CAN ERROR"};
  else if (isKLine(_protocolSetting)) reply.lines = {"BUS INIT: ...ERROR"};
  else reply.lines = {"NO DATA"};
  return false;
}

Reply Elm327Adapter::handleObd(const std::string& command) {
  Reply reply;
  reply.isObdRequest = true;
  std::string digits = command;
  int expectedUnits = 0;
  if (digits.size() % 2 == 1 && digits.size() >= 3) {  // trailing digit: how many answers to expect
    expectedUnits = isHex(digits.substr(digits.size() - 1)) ? hexDigit(digits.back()) : 0;
    digits.pop_back();
    if (_options.suffixRefused) {  // a clone that knows no response count
      reply.lines = {"?"};
      return reply;
    }
  }
  if (!isHex(digits) || digits.size() % 2 == 1 || digits.size() / 2 > kMaxRequestBytes) {
    reply.lines = {"?"};
    return reply;
  }
  ByteList request;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    request.push_back(static_cast<std::uint8_t>(hexDigit(digits[i]) * 16 + hexDigit(digits[i + 1])));
  if (request[0] == 0x01 && request.size() >= 2 && _options.errorOnPids.count(request[1])) {
    reply.lines = {"?"};
    return reply;
  }
  if (!connectBus(reply)) return reply;
  if (request[0] == 0x01 && request.size() > 2 && (isSerialBus(_activeProtocol) || _options.noMultiPid)) {
    // Several PIDs in one request exist on CAN only; some clones cannot send them at all.
    reply.lines = {isSerialBus(_activeProtocol) ? "?" : "NO DATA"};
    return reply;
  }
  Reply answer = serviceReply(request);
  reply.lines = answer.lines.empty() ? std::vector<std::string>{"NO DATA"} : answer.lines;
  reply.pendingLines = answer.pendingLines;
  reply.units = answer.units;
  reply.busDelayMs = busDelayMs(answer.units, expectedUnits);
  return reply;
}

void Elm327Adapter::appendMessage(Reply& reply, std::uint32_t sender, const ByteList& message) const {
  ++reply.units;
  FormatSettings settings;
  settings.spaces = _spaces;
  settings.headers = _headers;
  settings.autoFormat = _autoFormat;
  settings.canPadding = _car.profile().canPadding;
  std::uint8_t service = message.empty() ? 0 : message[0];
  settings.forceMultiFrame = _options.multiFrame && (service == 0x43 || service == 0x47 || service == 0x4A || service == 0x49);
  for (auto& line : formatMessage(_activeProtocol, sender, message, settings)) reply.lines.push_back(std::move(line));
}

Reply Elm327Adapter::serviceReply(const ByteList& request) {
  Reply reply;
  std::uint8_t service = request[0];
  auto answerBit = static_cast<std::uint8_t>(service | 0x40);
  switch (service) {
    case 0x01: {
      ByteList pids(request.begin() + 1, request.end());
      if (pids.empty() || pids.size() > kMaxPidsPerRequest) break;
      double now = _clock.tick();
      std::vector<std::vector<simcar::EcuAnswer>> answers;
      for (std::uint8_t pid : pids) answers.push_back(_car.currentData(pid, now));
      for (const auto& ecu : _car.profile().ecus) {
        ByteList message{answerBit};
        for (std::size_t p = 0; p < pids.size(); ++p) {
          std::uint8_t pid = pids[p];
          for (const auto& answer : answers[p]) {
            if (answer.address != ecu.address) continue;
            message.push_back(pid);
            message.insert(message.end(), answer.data.begin(), answer.data.end());
          }
        }
        if (message.size() == 1) continue;
        if (_options.pendingPids.count(pids[0])) {
          Reply pending;
          appendMessage(pending, ecu.address, {0x7F, service, 0x78});
          auto& into = _options.pendingPrompt ? reply.pendingLines : reply.lines;
          into.insert(into.end(), pending.lines.begin(), pending.lines.end());
        }
        appendMessage(reply, ecu.address, message);
      }
      break;
    }
    case 0x02: {
      if (request.size() != 3 || request[2] != 0x00) break;  // only frame 0 is stored
      for (const auto& answer : _car.freezeFrame(request[1])) {
        ByteList message{answerBit, request[1], 0x00};
        message.insert(message.end(), answer.data.begin(), answer.data.end());
        appendMessage(reply, answer.address, message);
      }
      break;
    }
    case 0x06: {
      // On the older buses each test is a message of its own.
      if (request.size() != 2) break;
      for (const auto& answer : _car.monitorTestResults(request[1])) {
        ByteList message{answerBit, request[1]};
        message.insert(message.end(), answer.data.begin(), answer.data.end());
        appendMessage(reply, answer.address, message);
      }
      break;
    }
    case 0x03:
    case 0x07:
    case 0x0A: {
      if (service == 0x0A && isSerialBus(_activeProtocol)) break;
      auto kind = service == 0x03 ? simcar::CodeKind::Stored : service == 0x07 ? simcar::CodeKind::Pending : simcar::CodeKind::Permanent;
      for (const auto& unit : _car.troubleCodes(kind)) {
        if (simcar::isCanProtocol(_activeProtocol)) {
          ByteList message{answerBit, static_cast<std::uint8_t>(unit.codes.size())};
          for (std::uint16_t code : unit.codes) appendCode(message, code);
          appendMessage(reply, unit.address, message);
          continue;
        }
        for (std::size_t first = 0; first == 0 || first < unit.codes.size(); first += kCodesPerSerialLine) {
          ByteList message{answerBit};
          for (std::size_t i = first; i < first + kCodesPerSerialLine; ++i) appendCode(message, i < unit.codes.size() ? unit.codes[i] : 0);
          appendMessage(reply, unit.address, message);
        }
      }
      break;
    }
    case 0x04:
      for (std::uint32_t address : _car.clearTroubleCodes(_clock.tick())) appendMessage(reply, address, {answerBit});
      break;
    case 0x09: {
      if (request.size() < 2) break;
      for (const auto& answer : _car.vehicleInformation(request[1])) {
        if (isSerialBus(_activeProtocol)) {
          // K-line and J1850 carry the items without their count, four bytes to a numbered
          // message; the VIN's 17 are led by three zeros.
          ByteList items(request[1] == 0x02 ? 3 : 0, 0x00);
          items.insert(items.end(), answer.data.begin() + (request[1] == 0x00 ? 0 : 1), answer.data.end());
          for (std::size_t part = 0; part * 4 < items.size(); ++part) {
            ByteList message{answerBit, request[1], static_cast<std::uint8_t>(part + 1)};
            for (std::size_t i = part * 4; i < part * 4 + 4; ++i) message.push_back(i < items.size() ? items[i] : 0x00);
            appendMessage(reply, answer.address, message);
          }
          continue;
        }
        ByteList message{answerBit, request[1]};
        message.insert(message.end(), answer.data.begin(), answer.data.end());
        appendMessage(reply, answer.address, message);
      }
      break;
    }
    case 0x22: {
      if (request.size() != 3) break;
      for (const auto& answer : _car.dataByIdentifier(static_cast<std::uint16_t>(request[1] << 8 | request[2]))) {
        ByteList message{answerBit, request[1], request[2]};
        message.insert(message.end(), answer.data.begin(), answer.data.end());
        appendMessage(reply, answer.address, message);
      }
      break;
    }
    default:
      break;
  }
  return reply;
}

}  // namespace elmsim
