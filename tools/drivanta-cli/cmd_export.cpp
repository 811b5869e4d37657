// drivanta-cli export: a car's recorded replies as measurements, for spreadsheets and scripts.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/VisibleText.h"
#include "sensors/CustomParameters.h"
#include "sensors/SensorJson.h"
#include "storage/ReplyHistory.h"
#include "tools/drivanta-cli/CarChoice.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"

namespace {

// "2026-12-18T18:46:12.125Z": rounded to the millisecond as a whole, so that 12.9996 s is
// 13.000, never an earlier 12.000.
std::string isoTime(double secondsSince1970) {
  const auto millis = std::llround(secondsSince1970 * 1000.0);
  auto moment = static_cast<std::time_t>(millis / 1000);
  int fraction = static_cast<int>(millis % 1000);
  if (fraction < 0) {  // before 1970: the second below, plus the fraction
    fraction += 1000;
    --moment;
  }
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text, fraction);
  return withMillis;
}

// "2026-12-18" or "2026-12-18T18:46:12" (UTC, a trailing Z allowed) as seconds since 1970.
std::optional<double> parseDate(const std::string& text) {
  // strptime sets just the fields its format names, so the time of day must start at zero for a
  // plain date to mean midnight.
  std::tm parts{};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
  if (rest == nullptr) {
    // The failed first attempt may already have filled some fields, so they are cleared before the
    // shorter format is tried.
    parts = {};
    rest = strptime(text.c_str(), "%Y-%m-%d", &parts);
  }
  // rest points to where parsing stopped, and only the end of the text or one final Z may stand
  // there. "2026-12-18T18:46" is refused: the first format needs seconds, and the second leaves
  // "T18:46" over.
  if (rest == nullptr || !(*rest == '\0' || (rest[0] == 'Z' && rest[1] == '\0'))) return std::nullopt;
  // timegm reads the fields as UTC, where mktime would apply the local time zone. A plain date is
  // the first second of that day, also when it is given as the upper limit.
  return static_cast<double>(timegm(&parts));
}

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Inside the quotes only the quote itself needs care: 5" pipe, long becomes "5"" pipe, long".
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string jsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string csvText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return csvField(value.get<std::string>());
  if (value.is_null()) return "";
  return jsonText(value);
}

// What one measurement puts in its row: "name,value,unit" for CSV, and the members
// "name":...,"value":...,"unit":... of a JSON line.
struct MeasurementCells {
  std::string csv;
  std::string json;
};

// The cells of service 01 replies, decoded once per distinct PID and data bytes: a
// recording repeats most values (temperatures, trims, a car at rest). Bounded, so that
// memory stays flat however long the recording.
class MeasurementCellCache {
 public:
  explicit MeasurementCellCache(bool metric) : _metric(metric) {}

  const std::vector<MeasurementCells>& cellsOf(const HistoryReply& recorded) {
    std::string key = std::to_string(recorded.pid) + ":";
    for (std::uint8_t byte : recorded.data) key.push_back(static_cast<char>(byte));
    auto found = _cells.find(key);
    if (found != _cells.end()) return found->second;
    if (_cells.size() >= kMostEntries) _cells.clear();
    return _cells.emplace(std::move(key), decode(recorded)).first->second;
  }

 private:
  static constexpr std::size_t kMostEntries = 4096;

  std::vector<MeasurementCells> decode(const HistoryReply& recorded) const {
    ScanToolResponse reply;
    reply.setMode(recorded.service ^ 0x40);
    reply.setPid(recorded.pid);
    reply.setData(recorded.data);
    std::vector<MeasurementCells> cells;
    for (const auto& measurement : measurementsJson(reply, _metric)) {
      const auto &name = measurement["name"], &value = measurement["value"], &unit = measurement["unit"];
      cells.push_back({csvText(name) + "," + csvText(value) + "," + csvText(unit),
                       "\"name\":" + jsonText(name) + ",\"value\":" + jsonText(value) + ",\"unit\":" + jsonText(unit)});
    }
    return cells;
  }

  bool _metric;
  std::unordered_map<std::string, std::vector<MeasurementCells>> _cells;
};

// A position as its number, or empty for none (-1).
std::string positionText(double degrees) { return degrees == -1.0 ? std::string() : jsonText(degrees); }

// The cell of a custom parameter's reply, named by the parameter; none when it is no
// parameter's or its formula makes no value of it.
std::optional<MeasurementCells> customCellOf(const CustomParameterDecoder& custom, std::size_t index, const Bytes& data) {
  std::optional<double> value = custom.valueOf(index, data);
  if (!value) return std::nullopt;
  const CustomParameter& parameter = custom.parameters()[index];
  nlohmann::ordered_json name = parameter.name, number = *value, unit = parameter.unit;
  return MeasurementCells{csvText(name) + "," + csvText(number) + "," + csvText(unit),
                          "\"name\":" + jsonText(name) + ",\"value\":" + jsonText(number) + ",\"unit\":" + jsonText(unit)};
}

class MeasurementWriter {
 public:
  MeasurementWriter(std::FILE* out, bool json, bool metric, std::vector<CustomParameter> custom)
      : _out(out), _json(json), _cells(metric), _custom(std::move(custom)) {
    if (!_json) std::fputs("time,pid,name,value,unit,latitude,longitude\r\n", _out);
  }

  void write(const HistoryReply& recorded) {
    // Service 01 replies hold measurements, and those of the user's custom parameters.
    auto custom = _custom.parameterOf(recorded.service, recorded.pid);
    if (custom) {
      if (auto cell = customCellOf(_custom, *custom, recorded.data)) {
        writeRows(recorded, _custom.parameters()[*custom].pidText(), {*cell});
      }
    }
    if (recorded.service != 1) return;
    const auto& cells = _cells.cellsOf(recorded);
    if (cells.empty()) return;
    char pid[4];
    std::snprintf(pid, sizeof pid, "%02X", recorded.pid & 0xFF);
    writeRows(recorded, pid, cells);
  }
  long rows() const { return _rows; }

 private:
  void writeRows(const HistoryReply& recorded, const std::string& pid, const std::vector<MeasurementCells>& cells) {
    const std::string time = isoTime(recorded.timestamp);
    const std::string latitude = positionText(recorded.latitude), longitude = positionText(recorded.longitude);
    for (const auto& cell : cells) {
      ++_rows;
      _line.clear();
      if (_json) {
        _line.append("{\"time\":\"").append(time).append("\",\"pid\":\"").append(pid).append("\",").append(cell.json);
        _line.append(",\"latitude\":").append(latitude.empty() ? "null" : latitude);
        _line.append(",\"longitude\":").append(longitude.empty() ? "null" : longitude).append("}\n");
      } else {
        _line.append(time).append(",").append(pid).append(",").append(cell.csv);
        _line.append(",").append(latitude).append(",").append(longitude).append("\r\n");
      }
      std::fwrite(_line.data(), 1, _line.size(), _out);
    }
  }

  std::FILE* _out;
  bool _json;
  MeasurementCellCache _cells;
  CustomParameterDecoder _custom;
  std::string _line;  // one buffer for every row
  long _rows = 0;
};

int exportCar(const std::vector<std::string>& argv) {
  cli::Arguments args(argv, {"--car", "--since", "--until", "--output"}, {"--csv", "--json", "--metric", "--imperial", "--force"});
  if (!args.ok()) return cli::fail(args.error());
  if (!args.positional().empty()) return cli::fail("unexpected argument " + args.positional().front());
  if (args.flag("--csv") && args.flag("--json")) return cli::fail("--csv and --json do not go together");
  auto carText = args.value("--car");
  if (!carText) return cli::fail("--car is required (see drivanta-cli cars)");
  auto chosen = cli::chooseCar(*carText);
  if (!chosen.car) return cli::fail(chosen.error, chosen.status);
  auto id = chosen.car->carID();
  std::optional<double> since, until;
  for (auto [name, bound] : {std::pair{"--since", &since}, std::pair{"--until", &until}}) {
    auto text = args.value(name);
    if (!text) continue;
    *bound = parseDate(*text);
    if (!*bound) return cli::fail(std::string(name) + " takes a UTC date such as 2026-12-18 or 2026-12-18T18:30:00Z");
  }

  std::FILE* out = stdout;
  auto output = args.value("--output");
  if (output == "-") output.reset();  // "-" is standard output
  if (args.flag("--force") && !output) return cli::fail("--force goes with --output FILE");
  if (output) {
    // Never over what is there, unless told to.
    out = std::fopen(output->c_str(), args.flag("--force") ? "w" : "wx");
    if (out == nullptr) {
      std::string hint = errno == EEXIST ? " (--force replaces it)" : "";
      return cli::fail("cannot create " + *output + ": " + std::strerror(errno) + hint, cli::kExitFailed);
    }
  }
  MeasurementWriter writer(out, args.flag("--json"), cli::metricUnits(args.flag("--metric"), args.flag("--imperial")),
                           cli::userCustomParameters());
  int status = cli::kExitSuccess;
  // Upload files of earlier versions (or put there by hand) join the history first.
  auto& history = ReplyHistory::defaultHistory();
  for (const auto& [name, refusal] : history.takeInUploadFiles(*id)) {
    std::fprintf(stderr, "drivanta-cli: skipped %s: not a list of recorded replies (%s)\n", visibleText(name).c_str(),
                 refusal.c_str());
    status = cli::kExitFailed;
  }
  // One row at a time, in time order, straight from the history: memory stays flat.
  if (!history.forEachReply(*id, since, until, [&](const HistoryReply& reply) { writer.write(reply); })) {
    status = cli::fail("could not read the reply history", cli::kExitFailed);
  }
  bool written = std::fflush(out) == 0 && (out == stdout || std::fclose(out) == 0);
  if (!written) return cli::fail("could not write the export", cli::kExitFailed);
  if (output) std::fprintf(stderr, "drivanta-cli: wrote %ld measurements to %s\n", writer.rows(), output->c_str());
  return status;
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_export, "export",
                     "export --car CAR [--csv|--json] [--since DATE] [--until DATE] [--output FILE|- [--force]] [--metric|--imperial]  "
                     "(a car's recorded measurements)",
                     exportCar);
