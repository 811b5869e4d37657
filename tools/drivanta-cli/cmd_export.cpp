// drivanta-cli export: a car's recorded replies as measurements, for spreadsheets and scripts.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "sensors/SensorJson.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tools/drivanta-cli/CarChoice.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ConfigKeys.h"

namespace {

// One reply as the export needs it: what the dashboard decodes, and when and where it came.
struct RecordedReply {
  ScanToolResponse reply;
  double timestamp = 0;
  double latitude = -1.0;
  double longitude = -1.0;
};

std::optional<RecordedReply> fromUploadRecord(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  auto number = [&](const char* key) -> std::optional<double> {
    auto found = record.find(key);
    if (found == record.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
  };
  auto service = number("service"), pid = number("pid"), timestamp = number("timestamp");
  auto data = record.find("data");
  if (!service || !pid || !timestamp || data == record.end() || !data->is_string()) return std::nullopt;
  RecordedReply recorded;
  recorded.reply.setMode(static_cast<std::uint32_t>(*service) ^ 0x40);
  recorded.reply.setPid(static_cast<std::uint32_t>(*pid));
  recorded.reply.setData(dataFromBase64String(data->get<std::string>()));
  recorded.timestamp = *timestamp;
  recorded.latitude = number("latitude").value_or(-1.0);
  recorded.longitude = number("longitude").value_or(-1.0);
  return recorded;
}

RecordedReply fromCachedReply(const ScanToolResponse& reply) {
  return {reply, reply.timestamp(), reply.latitude(), reply.longitude()};
}

// "2026-12-18T18:46:12.125Z"
std::string isoTime(double secondsSince1970) {
  double whole = std::floor(secondsSince1970);
  auto moment = static_cast<std::time_t>(whole);
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text,
                static_cast<int>(std::lround((secondsSince1970 - whole) * 1000.0)) % 1000);
  return withMillis;
}

// "2026-12-18" or "2026-12-18T18:46:12" (UTC, a trailing Z allowed) as seconds since 1970.
std::optional<double> parseDate(const std::string& text) {
  std::tm parts{};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
  if (rest == nullptr) {
    parts = {};
    rest = strptime(text.c_str(), "%Y-%m-%d", &parts);
  }
  if (rest == nullptr || !(*rest == '\0' || (rest[0] == 'Z' && rest[1] == '\0'))) return std::nullopt;
  return static_cast<double>(timegm(&parts));
}

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string valueText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

class MeasurementWriter {
 public:
  MeasurementWriter(std::FILE* out, bool json, bool metric, std::optional<double> since, std::optional<double> until)
      : _out(out), _json(json), _metric(metric), _since(since), _until(until) {
    if (!_json) std::fputs("time,pid,name,value,unit,latitude,longitude\r\n", _out);
  }

  void write(const RecordedReply& recorded) {
    if (recorded.reply.mode() != 1) return;  // only service 01 replies hold measurements
    if ((_since && recorded.timestamp < *_since) || (_until && recorded.timestamp > *_until)) return;
    char pid[4];
    std::snprintf(pid, sizeof pid, "%02X", recorded.reply.pid() & 0xFF);
    auto position = [](double degrees) { return degrees == -1.0 ? nlohmann::ordered_json() : nlohmann::ordered_json(degrees); };
    std::string time = isoTime(recorded.timestamp);
    for (const auto& measurement : measurementsJson(recorded.reply, _metric)) {
      ++_rows;
      if (_json) {
        nlohmann::ordered_json row = {{"time", time},
                                      {"pid", pid},
                                      {"name", measurement["name"]},
                                      {"value", measurement["value"]},
                                      {"unit", measurement["unit"]},
                                      {"latitude", position(recorded.latitude)},
                                      {"longitude", position(recorded.longitude)}};
        std::fprintf(_out, "%s\n", row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        continue;
      }
      std::string line = time + "," + pid;
      for (const auto& field : {measurement["name"], measurement["value"], measurement["unit"],
                                position(recorded.latitude), position(recorded.longitude)}) {
        line += "," + csvField(valueText(field));
      }
      line += "\r\n";
      std::fputs(line.c_str(), _out);
    }
  }
  long rows() const { return _rows; }

 private:
  std::FILE* _out;
  bool _json, _metric;
  std::optional<double> _since, _until;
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
                           since, until);
  int status = cli::kExitSuccess;
  // One upload file at a time, oldest first, then the replies not yet flushed: memory stays flat.
  for (const auto& file : carfolder::uploadFilesForCarID(*id)) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto records = nlohmann::json::parse(text, nullptr, false);
    if (!records.is_array()) {
      std::fprintf(stderr, "drivanta-cli: skipped %s: not a list of recorded replies\n", file.filename().c_str());
      status = cli::kExitFailed;
      continue;
    }
    for (const auto& record : records)
      if (auto recorded = fromUploadRecord(record)) writer.write(*recorded);
  }
  if (auto cached = ScanToolResponseCacheManager::defaultCacheManager().responsesForCar(*id)) {
    for (const auto& reply : *cached) writer.write(fromCachedReply(*reply));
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
