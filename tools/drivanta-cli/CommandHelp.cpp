#include "tools/drivanta-cli/CommandHelp.h"

#include <map>

#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"
#include "tools/drivanta-cli/TerminalText.h"

namespace cli {
namespace {

constexpr const char* kAdapterOptions =
    "adapter options (without --host/--port or --serial: the adapter in the settings, see drivanta-cli config):\n"
    "  --host H            the Wi-Fi adapter's address (default: scanner.address)\n"
    "  --port P            its TCP port, 1-65535 (default: scanner.port)\n"
    "  --serial DEVICE     a USB or Bluetooth adapter's serial device, such as /dev/ttyUSB0\n"
    "  --baud N|auto       the serial line's rate (default: scanner.baud, else 38400); auto probes\n"
    "  --device KIND       elm327, kestrix or golink (default: elm327; golink is the built-in simulator)\n"
    "  --fast              poll as fast as the adapter answers (default: scanner.fast, else off)\n";

constexpr const char* kUnitOptions =
    "  --metric            metric units\n"
    "  --imperial          imperial units (default: the units setting, else metric)\n";

constexpr const char* kCommonOptions =
    "  --verbose           diagnostic log lines on standard error\n"
    "  --help              this help\n"
    "  --                  ends the options: what follows is an argument even if it starts with --\n";

// A car is named by its identifier, a unique start of it, or its exact name.
constexpr const char* kCarOption = "  --car CAR           the car: its identifier, a unique start of it, or its exact name\n";

std::string helpSection(const std::string& title, const std::string& lines) { return "\n" + title + ":\n" + lines; }

const std::map<std::string, std::string>& helpBodies() {
  static const std::map<std::string, std::string> table = {
      {"scan",
       "Shows live values until Ctrl-C or for the given time. On a terminal: a view redrawn in place\n"
       "(a status line, one row per value, stale values dimmed). Without a terminal: one line of text\n"
       "per changed value (\"00:03  0C  Engine RPM: 812 RPM\"). With --json: one JSON object per event.\n" +
           helpSection("options", "  --pids LIST         hexadecimal PIDs to poll, separated by commas, such as 0C,0D (default: every PID\n"
                              "                      the car supports)\n"
                              "  --seconds N         stop after N seconds, 1-86400 (default: until Ctrl-C)\n"
                              "  --json              JSON lines on standard output\n" +
                                  std::string(kUnitOptions) + kCommonOptions) +
           "\n" + kAdapterOptions +
           helpSection("examples", "  drivanta-cli scan --host 127.0.0.1 --port 35000\n"
                               "  drivanta-cli scan --pids 0C,0D --seconds 10 --json > drive.jsonl\n")},
      {"record",
       "Scans the car and keeps every reply for it, as the dashboard does, until Ctrl-C or the time is\n"
       "up; the replies wait for the next sync.\n" +
           helpSection("options", std::string(kCarOption) +
                                  "  --seconds N         stop after N seconds, 1-604800 (default: until Ctrl-C)\n" + kCommonOptions) +
           "\n" + kAdapterOptions + helpSection("example", "  drivanta-cli record --car Van --seconds 600\n")},
      {"dtc",
       "Reads the car's stored (or pending, or permanent) trouble codes and explains them; or clears\n"
       "them after a warning that needs the answer yes on the terminal.\n" +
           helpSection("options", "  --pending           the pending codes instead of the stored ones\n"
                              "  --permanent         the permanent codes, which a clear does not erase (the car\n"
                              "                      erases each once its monitor has passed again)\n"
                              "  --clear             clear the codes and the check engine light\n"
                              "  --yes               clear without asking (needed when standard input is not a terminal)\n"
                              "  --json              one JSON object: {\"codes\":[...]} or the clear's result\n" +
                                  std::string(kCommonOptions)) +
           "\n" + kAdapterOptions + helpSection("example", "  drivanta-cli dtc --host 127.0.0.1 --port 35000\n")},
      {"info",
       "Reads the car's identity: its VIN (checked: the check digit of a North-American VIN is\n"
       "reported as valid or wrong, never corrected), the maker and model year the VIN names, and each\n"
       "control unit's calibration IDs, calibration verification numbers (CVNs) and name.\n" +
           helpSection("options", "  --json              one JSON object: {\"vin\":{...},\"units\":[...]}\n" +
                                  std::string(kCommonOptions)) +
           "\n" + kAdapterOptions + helpSection("example", "  drivanta-cli info --host 127.0.0.1 --port 35000\n")},
      {"readiness",
       "Says whether the car is ready for an emissions inspection: each on-board monitor complete, not\n"
       "complete or not supported since the codes were last cleared, and, where the car reports it, in\n"
       "this drive cycle. The check engine light on, or a monitor not complete, means not ready.\n" +
           helpSection("options", "  --json              one JSON object: {\"ready\":...,\"verdict\":...,\"monitors\":[...]}\n" +
                                  std::string(kCommonOptions)) +
           "\n" + kAdapterOptions + helpSection("example", "  drivanta-cli readiness --host 127.0.0.1 --port 35000\n")},
      {"freeze",
       "Shows the freeze frame: the values a control unit kept when it stored a trouble code (frame 0,\n"
       "that of the code it stored first), read as the live values are.\n" +
           helpSection("options", "  --code CODE         the frame of this code, such as P0301 (default: the first unit's)\n"
                              "  --json              one JSON object: {\"code\":...,\"values\":[{\"pid\":...,\"measurements\":[...]}]}\n" +
                                  std::string(kUnitOptions) + kCommonOptions) +
           "\n" + kAdapterOptions + helpSection("example", "  drivanta-cli freeze --code P0301 --host 127.0.0.1 --port 35000\n")},
      {"monitors",
       "Shows the on-board monitors' test results (CAN cars): each test's value and limits in its unit,\n"
       "passed or failed, failures first. A failed test is a finding, not a failure of the command.\n" +
           helpSection("options", "  --json              one JSON object: {\"failed\":N,\"tests\":[...]}\n" +
                                  std::string(kCommonOptions)) +
           "\n" + kAdapterOptions + helpSection("example", "  drivanta-cli monitors --host 127.0.0.1 --port 35000\n")},
      {"pids",
       "Lists the parameters Drivanta knows (PID, name, unit, range), or with --supported those the\n"
       "car supports, or with --custom the car maker's parameters of custom-parameters.json in the\n"
       "settings folder (each refused entry named on standard error, with status 1).\n" +
           helpSection("options", "  --supported         ask the car (the adapter options below, or the settings)\n"
                              "  --custom            the custom parameters file's entries instead\n"
                              "  --json              a JSON array of {pid, name, unit, min, max} (with --custom\n"
                              "                      also service, shortName, header and formula)\n" +
                                  std::string(kUnitOptions) + kCommonOptions) +
           "\n" + kAdapterOptions + helpSection("example", "  drivanta-cli pids --supported --host 127.0.0.1 --port 35000\n")},
      {"decode",
       "Explains one reply line as the dashboard reads it, as JSON; a negative response (7F) is named.\n"
       "The line is one argument or several.\n" +
           helpSection("options", "  --can               read a trouble-code line in the CAN layout, a count byte first\n"
                                  "                      (default: so when an odd number of bytes follows the service byte)\n" +
                                      std::string(kUnitOptions) + kCommonOptions) +
           helpSection("example", "  drivanta-cli decode \"41 05 7B\"\n")},
      {"explain",
       "What trouble codes mean, from the trouble-code database (any letter case).\n" +
           helpSection("options", std::string("  --json              one JSON object per code\n") + kCommonOptions) +
           helpSection("example", "  drivanta-cli explain P0301 p0420\n")},
      {"adapters",
       "The serial devices that may hold a USB or Bluetooth adapter; * marks the one the settings use.\n" +
           helpSection("options", std::string("  --json              one JSON object\n") + kCommonOptions) +
           helpSection("example", "  drivanta-cli adapters\n")},
      {"cars",
       "Lists the cars shared with the Drivanta window, adds one, or removes one. Removing a car whose\n"
       "replies are not yet uploaded asks first. A car is named by its identifier, a unique start of\n"
       "it, or its exact name.\n" +
           helpSection("options", "  --json              the list as a JSON array\n"
                              "  --name N            add: the car's name (required)\n"
                              "  --year Y            add: its model year, after 1996 (default: none)\n"
                              "  --make M            add: its make (default: none)\n"
                              "  --model X           add: its model (default: none)\n"
                              "  --vin V             add: its vehicle identification number (default: none)\n"
                              "  --yes               remove: without asking (needed when standard input is not a terminal)\n" +
                                  std::string(kCommonOptions)) +
           helpSection("examples", "  drivanta-cli cars add --name Van --year 2012 --make Ford --model Transit\n"
                               "  drivanta-cli cars remove Van\n")},
      {"export",
       "A car's recorded measurements in time order, one row each: time (UTC), PID, name, value,\n"
       "unit, latitude, longitude. They come from the reply history, which keeps them after sync\n"
       "for history.days days (drivanta-cli config).\n" +
           helpSection("options", std::string(kCarOption) +
                                  "  --csv               CSV (RFC 4180) with a header row (the default)\n"
                                  "  --json              one JSON object per row\n"
                                  "  --since DATE        rows from this UTC time on: 2026-12-18 or 2026-12-18T18:30:00Z\n"
                                  "  --until DATE        rows up to this UTC time, in the same format\n"
                                  "  --output FILE       write to FILE, never over an existing one (default: standard output;\n"
                                  "                      - is standard output)\n"
                                  "  --force             with --output: replace an existing FILE\n" +
                                  kUnitOptions + kCommonOptions) +
           helpSection("example", "  drivanta-cli export --car Van --csv --since 2026-12-18 --output drive.csv\n")},
      {"config",
       "Lists the settings the window and these commands share, shows one, or changes one.\n" +
           helpSection("options", std::string("  --json              the settings (or the one asked for) as JSON\n") + kCommonOptions) +
           helpSection("examples", "  drivanta-cli config set scanner.address 127.0.0.1\n"
                               "  drivanta-cli config get scanner.port\n")},
      {"account",
       "Stores the account the server commands use, or creates one on the server. The password is read\n"
       "from the terminal without echo (or one line of standard input), never from the command line.\n" +
           helpSection("options", "  --user U            the user name\n"
                              "  --email E           create: the account's e-mail address\n"
                              "  --server URL        this run only: an https URL instead of the settings' server\n" +
                                  std::string(kCommonOptions)) +
           helpSection("example", "  drivanta-cli account set --user pat\n")},
      {"sync",
       "Creates the new cars on the server, then uploads every waiting reply file.\n" +
           helpSection("options", "  --server URL        this run only: an https URL instead of the settings' server\n" +
                                  std::string(kCommonOptions)) +
           helpSection("example", "  drivanta-cli sync\n")},
      {"download-cars",
       "The account's car list as the server keeps it: name, year, make and model, one car a line.\n" +
           helpSection("options", "  --json              a JSON array of {name, year, make, model}\n"
                              "  --server URL        this run only: an https URL instead of the settings' server\n" +
                                  std::string(kCommonOptions)) +
           helpSection("example", "  drivanta-cli download-cars --json\n")},
  };
  return table;
}

}  // namespace

std::string commandHelp(const std::string& name) {
  auto command = commands().find(name);
  if (command == commands().end()) return {};
  std::string help = "usage: drivanta-cli " + command->second.usage + "\n\n";
  auto body = helpBodies().find(name);
  if (body != helpBodies().end()) help += body->second + "\n";
  if (name == "config") {
    help += "settings and the values they take:\n";
    for (const auto& key : configKeys()) help += "  " + padded(key.name, 20) + key.values + "\n";
    help += "\n";
  }
  return help + kExitStatusHelp;
}

}  // namespace cli
