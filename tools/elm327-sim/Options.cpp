#include "tools/elm327-sim/Options.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/SerialStreams.h"

namespace elmsim {
namespace {

long long numberFrom(const std::string& option, const std::string& text, long long low, long long high) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

std::uint8_t pidFrom(const std::string& option, const std::string& text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.size() != 2 || error != std::errc() || end != text.data() + text.size())
    throw UsageError(option + " needs a PID as two hexadecimal digits, for example 0C");
  return static_cast<std::uint8_t>(value);
}

int lineRateFrom(const std::string& option, const std::string& text) {
  auto rate = parseSerialBaudRate(text);
  if (rate && *rate != kSerialBaudRateAuto) return *rate;
  std::string rates;
  for (int each : serialBaudRates()) rates += " " + std::to_string(each);
  throw UsageError(option + " needs one of the rates" + rates);
}

bool isLoopback(const std::string& address) {
  in_addr v4{};
  in6_addr v6{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  throw UsageError("--bind needs a numeric IPv4 or IPv6 address, not \"" + address + "\"");
}

// "CMD=LINE|LINE": the reply lines for one command.
void addAnswer(SimOptions& options, const std::string& text) {
  auto equals = text.find('=');
  if (equals == std::string::npos || equals == 0) throw UsageError("--answer needs COMMAND=TEXT, for example \"ATRV=?\"");
  std::vector<std::string> lines;
  std::string rest = text.substr(equals + 1);
  for (std::size_t start = 0;;) {
    auto bar = rest.find('|', start);
    lines.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  options.answers[normaliseCommand(text.substr(0, equals))] = lines;
}

}  // namespace

std::string normaliseCommand(const std::string& raw) {
  std::string command;
  for (char c : raw) {
    auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F) command.push_back(static_cast<char>(std::toupper(byte)));
  }
  return command;
}

SimOptions parseOptions(const std::vector<std::string>& arguments) {
  SimOptions o;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError(name + " needs a value");
      return arguments[++i];
    };
    if (name == "--help" || name == "-h") o.help = true;
    else if (name == "--port") o.port = static_cast<int>(numberFrom(name, value(), 0, 65535));
    else if (name == "--bind") o.bindAddress = value();
    else if (name == "--pty") o.pty = true;
    else if (name == "--baud-mismatch") o.baudMismatch = lineRateFrom(name, value());
    else if (name == "--allow-non-loopback") o.allowNonLoopback = true;
    else if (name == "--profile") o.profile = value();
    else if (name == "--seed") o.seed = static_cast<std::uint64_t>(numberFrom(name, value(), 0, 1LL << 62));
    else if (name == "--step-ms") o.stepMs = static_cast<int>(numberFrom(name, value(), 1, 60000));
    else if (name == "--verbose") o.verbose = true;
    else if (name == "--trace") o.traceFile = value();
    else if (name == "--latency-ms") o.latencyMs = static_cast<int>(numberFrom(name, value(), 0, 60000));
    else if (name == "--search-ms") o.searchMs = static_cast<int>(numberFrom(name, value(), 0, 60000));
    else if (name == "--split") o.splitBytes = static_cast<int>(numberFrom(name, value(), 1, 4096));
    else if (name == "--linefeeds") o.linefeeds = true;
    else if (name == "--mixed-line-ends") o.mixedLineEnds = true;
    else if (name == "--echo-off") o.echoOff = true;
    else if (name == "--sticky-echo") o.stickyEcho = true;
    else if (name == "--multiframe") o.multiFrame = true;
    else if (name == "--drop-after") o.dropAfter = static_cast<int>(numberFrom(name, value(), 1, 1000000));
    else if (name == "--garbage") o.garbage = true;
    else if (name == "--endless") o.endless = true;
    else if (name == "--no-car") o.noCar = true;
    else if (name == "--late-replies") o.lateReplies = true;
    else if (name == "--ecu-ms") o.ecuMs = static_cast<int>(numberFrom(name, value(), 0, 10000));
    else if (name == "--adapter-wait-ms") o.adapterWaitMs = static_cast<int>(numberFrom(name, value(), 0, 10000));
    else if (name == "--suffix-refused") o.suffixRefused = true;
    else if (name == "--no-multi-pid") o.noMultiPid = true;
    else if (name == "--error-on") o.errorOnPids.insert(pidFrom(name, value()));
    else if (name == "--pending-on") o.pendingPids.insert(pidFrom(name, value()));
    else if (name == "--pending-prompt") o.pendingPrompt = true;
    else if (name == "--answer") addAnswer(o, value());
    else if (name == "--version-text") o.versionText = value();
    else if (name == "--dpn-digit") o.protocolNumberStyle = ProtocolNumberStyle::DigitOnly;
    else if (name == "--dpn-zero") o.protocolNumberStyle = ProtocolNumberStyle::Zero;
    else throw UsageError("unknown option " + name + " (see --help)");
  }
  if (!isLoopback(o.bindAddress) && !o.allowNonLoopback)
    throw UsageError("refusing to listen on " + o.bindAddress + ": not a loopback address (add --allow-non-loopback)");
  if (o.baudMismatch != 0 && !o.pty) throw UsageError("--baud-mismatch needs --pty");
  if (o.pendingPrompt && o.pendingPids.empty()) throw UsageError("--pending-prompt needs --pending-on PID");
  if (o.versionText.size() > 64) throw UsageError("--version-text is limited to 64 characters");
  return o;
}

const char* helpText() {
  return R"(usage: elm327-sim [OPTIONS]

An ELM327 Wi-Fi adapter with a simulated car behind it, on a TCP port.
Faithful by default: echo on after reset, replies ended by "\r\r>", spaces on,
headers off, "SEARCHING..." before the first OBD answer after a reset.

Where and what:
  --port P               TCP port (default 35000; 0 picks a free one). The program
                         prints "listening on ADDRESS:PORT" once it accepts clients.
  --bind ADDR            numeric address to listen on (default 127.0.0.1)
  --pty                  serve on a pseudo-terminal instead, as a USB or Bluetooth
                         adapter does: prints "listening on /dev/pts/N"; replies take
                         the time the line's rate gives them (10 bits a byte)
  --baud-mismatch RATE   with --pty: answer garbage unless the line is set to RATE
  --allow-non-loopback   needed before --bind accepts a non-loopback address
  --profile FILE|NAME    car profile (JSON); a bare NAME is looked up in the
                         profiles folder next to the program (default can11-500k)
  --seed N               seed of the engine model (default 1)
  --step-ms N            model time advances N ms per OBD request or AT RV instead
                         of following the clock: replies repeat exactly
  --verbose              log connections and every received command to stderr
  --trace FILE           write every received command, one per line, flushed

Adapter variations and faults:
  --latency-ms N         wait N ms before every reply
  --search-ms N          the protocol search after "SEARCHING..." takes N ms
  --split N              send replies in pieces of N bytes, 5 ms apart
  --linefeeds            linefeeds on after reset (AT L1): lines end in "\r\n"
  --mixed-line-ends      lines end alternately in "\r" and "\r\n"
  --echo-off             echo already off after reset ("AT E0" -> "OK")
  --sticky-echo          "AT E0" answers "OK" but the echo stays on
  --multiframe           on CAN, replies to services 03, 07, 0A and 09 always use
                         the multi-frame layout (count line, "0:", "1:" ...)
  --drop-after N         close the connection after answering N commands
  --garbage              NUL and 0xFC bytes before reset replies and every third reply
  --endless              the first reply after "AT DPN" never ends: its lines repeat
                         without a prompt until the client sends something or leaves
  --error-on PID         answer "?" to service 01 PID (hex, repeatable)
  --pending-on PID       answer service 01 PID with "7F 01 78" (still working) first
  --pending-prompt       with --pending-on: "7F 01 78" ends with a prompt of its own and
                         the answer follows 100 ms later with another
  --answer CMD=TEXT      answer CMD (blanks and case ignored) with TEXT; "|" separates
                         lines, e.g. --answer "ATRV=?" or --answer "0100=BUS BUSY"
  --no-car               nothing behind the socket: "UNABLE TO CONNECT", "CAN ERROR" ...
  --late-replies         every command gets the reply due to the command before it
                         (the first a bare prompt); the echo stays on time

Bus timing (off by default: replies come at once):
  --ecu-ms N             every control unit answers N ms after an OBD request
  --adapter-wait-ms N    after the last answer the adapter waits N ms for more, unless
                         the request's response count ("01 0C 1") has been reached;
                         "AT ST hh" sets the wait to hh x 4.096 ms, "AT AT1" / "AT AT2"
                         shorten it to the measured answer time (AT AT0: off again)
  --suffix-refused       a clone: a request with a response count is answered "?"
  --no-multi-pid         a clone: a service 01 request for several PIDs ("01 0C 0D") is
                         answered "NO DATA" on CAN too (on K-line and J1850: "?")
  --version-text TEXT    identification text of ATZ, AT WS and AT I (default ELM327 v1.5)
  --dpn-digit            AT DPN answers the digit only ("6", not "A6")
  --dpn-zero             AT DPN always answers "0"

A new command sent before the prompt aborts the pending request: "STOPPED".
)";
}

}  // namespace elmsim
