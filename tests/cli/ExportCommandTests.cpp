// drivanta-cli export: recorded replies as CSV rows that a spreadsheet reads back, also after
// their upload files went to the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "storage/ReplyHistory.h"
#include "storage/SqliteDatabase.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/Elm327Simulator.h"

namespace {

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// An upload file record as a flush writes it (only the members the export reads matter).
nlohmann::json record(int service, int pid, const std::string& base64Data, double timestamp, double latitude = -1.0) {
  return {{"scanTool", "ELM327"}, {"protocol", 6},      {"rawPacket", ""},  {"timestamp", timestamp},
          {"priority", 0},        {"targetAddress", 0}, {"ecuAddress", 0},  {"service", service},
          {"pid", pid},           {"crc", 0},           {"data", base64Data}, {"latitude", latitude},
          {"longitude", latitude == -1.0 ? -1.0 : 13.4}, {"altitude", -1.0}, {"horizontalAccuracy", -1.0},
          {"verticalAccuracy", -1.0}, {"gpsSpeed", -1.0}};
}

class ExportTest : public testing::Test {
 protected:
  void SetUp() override {
    auto added = run({"cars", "add", "--name", "Van"});
    ASSERT_EQ(added.status, 0) << added.err;
    car = added.out.substr(0, 36);
    // 41 0C 1A F8 (one measurement), 41 14 5A 80 (two, with a comma in a name), 43 01 33 (no measurement).
    nlohmann::json file = {record(1, 0x0C, "Gvg=", 1766083200.25, 52.5), record(1, 0x14, "WoA=", 1766083201.0),
                           record(3, 0, "ATM=", 1766083202.0), record(1, 0x0C, "GvA=", 1766169600.0)};
    std::ofstream(home.documents() / car / "SerializedScanToolResponses-2025-12-18 19:00:00 +0000.json") << file.dump();
  }
  ProgramResult run(const std::vector<std::string>& args) { return runCli(home, args); }
  std::string decodedValue(const std::string& line, std::size_t measurement) {
    auto decoded = nlohmann::json::parse(run({"decode", line}).out);
    auto value = decoded["measurements"][measurement]["value"];
    return value.is_string() ? value.get<std::string>() : value.dump();
  }

  TemporaryHome home;
  std::string car;
};

}  // namespace

TEST_F(ExportTest, CsvRowsMatchWhatDecodeSays) {
  auto result = run({"export", "--car", car, "--csv"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto rows = parseCsv(result.out);
  ASSERT_EQ(rows.size(), 5u) << result.out;  // header and four measurements
  EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "pid", "name", "value", "unit", "latitude", "longitude"}));
  for (const auto& row : rows) EXPECT_EQ(row.size(), 7u);
  EXPECT_EQ(rows[1][0], "2025-12-18T18:40:00.250Z");
  EXPECT_EQ(rows[1][1], "0C");
  EXPECT_EQ(rows[1][2], "Engine RPM");
  EXPECT_EQ(rows[1][3], decodedValue("41 0C 1A F8", 0u));
  EXPECT_EQ(rows[1][4], "RPM");
  EXPECT_EQ(rows[1][5], "52.5");
  EXPECT_EQ(rows[1][6], "13.4");
  EXPECT_EQ(rows[2][2], "Oxygen Voltage: Bank 1, Sensor 1");
  EXPECT_EQ(rows[2][3], decodedValue("41 14 5A 80", 0u));
  EXPECT_EQ(rows[2][5], "");  // no position
  EXPECT_EQ(rows[3][2], "Short Term Fuel Trim: Bank 1, Sensor 1");
  EXPECT_EQ(rows[3][3], decodedValue("41 14 5A 80", 1u));
  EXPECT_EQ(rows[4][0], "2025-12-19T18:40:00.000Z");
}

TEST_F(ExportTest, DatesJsonAndOutputFile) {
  auto firstDay = run({"export", "--car", car, "--until", "2025-12-19"});
  EXPECT_EQ(parseCsv(firstDay.out).size(), 4u);
  auto secondDay = run({"export", "--car=" + car, "--since=2025-12-19T00:00:00Z", "--json"});
  ASSERT_EQ(secondDay.status, 0) << secondDay.err;
  auto object = nlohmann::json::parse(secondDay.out);  // one line, one measurement
  EXPECT_EQ(object["pid"], "0C");
  EXPECT_EQ(object["latitude"], nullptr);

  auto path = home.root() / "van.csv";
  auto written = run({"export", "--car", car, "--output", path.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(parseCsv(text.str()).size(), 5u);
  EXPECT_EQ(run({"export", "--car", car, "--output", path.string()}).status, 1);  // never overwritten
  EXPECT_EQ(parseCsv(text.str()).size(), 5u);
}

TEST_F(ExportTest, Refusals) {
  EXPECT_EQ(run({"export"}).status, 2);
  EXPECT_EQ(run({"export", "--car", "not-a-car"}).status, 2);
  EXPECT_EQ(run({"export", "--car", car, "--since", "yesterday"}).status, 2);
  EXPECT_EQ(run({"export", "--car", car, "--csv", "--json"}).status, 2);
  EXPECT_EQ(run({"export", "--car", "7A3F0000-0000-4000-8000-000000000000"}).status, 1);
}

TEST_F(ExportTest, RowsComeInTimeOrderWhateverTheUploadFilesAreCalled) {
  // Flushes within one second are named "+0000.json", "+0000-2.json" ... "+0000-11.json":
  // by name the tenth comes before the second. The last is 0.4 ms before a whole second.
  for (int attempt = 1; attempt <= 11; ++attempt) {
    std::string name = "SerializedScanToolResponses-2025-12-20 10:00:00 +0000" +
                       (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".json";
    nlohmann::json file = {record(1, 0x0C, "Gvg=", 1766224800.0 + (attempt == 11 ? 0.9996 : attempt * 0.1))};
    std::ofstream(home.documents() / car / name) << file.dump();
  }
  auto result = run({"export", "--car", car, "--csv"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto rows = parseCsv(result.out);
  ASSERT_EQ(rows.size(), 16u) << result.out;  // header, the four of the first file, eleven more
  EXPECT_TRUE(std::is_sorted(rows.begin() + 1, rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; }))
      << result.out;
  EXPECT_EQ(rows[rows.size() - 2][0], "2025-12-20T10:00:01.000Z");  // rounded up, not back to :00.000
  EXPECT_EQ(rows.back()[0], "2025-12-20T10:00:01.000Z");
}

TEST_F(ExportTest, OutputDashIsStandardOutputAndForceReplacesAFile) {
  auto plain = run({"export", "--car", car, "--csv"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  auto dash = run({"export", "--car", car, "--csv", "--output", "-"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, plain.out);
  EXPECT_FALSE(std::filesystem::exists(home.root() / "-"));

  auto path = home.root() / "old.csv";
  std::ofstream(path) << "kept\n";
  auto refused = run({"export", "--car", car, "--output", path.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("(--force replaces it)"), std::string::npos) << refused.err;
  auto forced = run({"export", "--car", car, "--output", path.string(), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), plain.out);
  EXPECT_EQ(run({"export", "--car", car, "--force"}).status, 2);  // --force goes with --output FILE
}

namespace {

// What was recorded stays exportable after its upload files went to the server, for the
// days kept: record against the simulator, sync against this server, export.
TEST_F(CliTest, RecordedRepliesStayExportableAfterSyncForTheDaysKept) {
  const std::string header = "time,pid,name,value,unit,latitude,longitude\r\n";
  Elm327Simulator simulator;
  auto added = cli({"cars", "add", "--name", "Logger"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string car = added.out.substr(0, 36);
  auto record = [&](const char* seconds) {
    auto recorded = cli({"record", "--car", car, "--host", simulator.host(), "--port",
                         std::to_string(simulator.port()), "--seconds", seconds});
    ASSERT_EQ(recorded.status, 0) << recorded.err.substr(0, 4000);
    ASSERT_FALSE(carfolder::uploadFilesForCarID(car).empty());
  };
  auto exported = [&] {
    auto result = cli({"export", "--car", car, "--csv"});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  auto sync = [&] {
    auto synced = cli({"sync", "--server", serverOption()});
    ASSERT_EQ(synced.status, 0) << synced.out << synced.err;
    EXPECT_TRUE(carfolder::uploadFilesForCarID(car).empty()) << "the upload files are deleted as before";
  };
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);

  record("8");
  const std::string recorded = exported();
  std::vector<std::string> times;
  std::istringstream lines(recorded);
  for (std::string line; std::getline(lines, line);) times.push_back(line.substr(0, line.find(',')));
  ASSERT_GT(times.size(), 100u) << recorded.substr(0, 2000);
  EXPECT_TRUE(std::is_sorted(times.begin() + 1, times.end()));
  sync();
  EXPECT_EQ(exported(), recorded);

  // Two days on (the upload moves back in the history file): kept for 3 days, not for 1.
  {
    sqlite::Database history(home.documents() / ReplyHistory::kFileName);
    ASSERT_TRUE(history.execute("UPDATE replies SET uploaded_at = uploaded_at - 2 * 86400")) << history.errorMessage();
  }
  ASSERT_EQ(cli({"config", "set", "history.days", "3"}).status, 0);
  EXPECT_EQ(exported(), recorded);
  ASSERT_EQ(cli({"config", "set", "history.days", "1"}).status, 0);
  EXPECT_EQ(exported(), header);

  // 0 keeps nothing once uploaded; what waits for the server is still there.
  ASSERT_EQ(cli({"config", "set", "history.days", "0"}).status, 0);
  EXPECT_NE(cli({"config"}).out.find("history.days 0\n"), std::string::npos);
  record("7");
  EXPECT_NE(exported(), header);
  sync();
  EXPECT_EQ(exported(), header);
}

}  // namespace

// A recording keeps the custom parameters' replies with their service and PID bytes, and the
// export names them by the parameter.
TEST(ExportCustom, RecordedCustomParametersRoundTripIntoTheExport) {
  TemporaryHome home;
  writeCustomParameters(home, kMakerProfileParameters);
  Elm327Simulator simulator({"--profile", Elm327Simulator::profile("can11-maker-parameters").string()});
  auto added = runCli(home, {"cars", "add", "--name", "Van"});
  ASSERT_EQ(added.status, 0) << added.err;
  std::string car = added.out.substr(0, 36);
  auto recorded = runCli(home, {"record", "--car", car, "--host", "127.0.0.1", "--port", std::to_string(simulator.port()),
                                "--seconds", "5"});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  std::size_t customInFiles = 0;
  for (const auto& file : carfolder::uploadFilesForCarID(car)) {
    for (const auto& reply : nlohmann::json::parse(readTextFile(file).value_or("[]"))) {
      customInFiles += reply["service"] == 0x22 && reply["pid"] == 0x1940;
    }
  }
  EXPECT_GE(customInFiles, 1u) << "kept with service 22 and both PID bytes";

  auto exported = runCli(home, {"export", "--car", car});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::size_t tft = 0, oil = 0;
  for (const auto& row : parseCsv(exported.out)) {
    ASSERT_EQ(row.size(), 7u);
    if (row[1] == "1940") {
      ++tft;
      EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.begin() + 5),
                (std::vector<std::string>{"Transmission Fluid Temperature", "83.0", "°C"}));
    }
    oil += row[1] == "F40D" && row[3] == "60.0";
  }
  EXPECT_EQ(tft, customInFiles);
  EXPECT_GE(oil, 1u);
}
