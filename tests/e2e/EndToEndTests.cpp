// The whole road as a person meets it: the real drivanta window in a private X server,
// tapped and typed at from outside, against the adapter simulator and a real
// drivanta-server (SQLite, its own certificate). Positions come from the screens' layout
// in points (bar 44, the car list's 64-point Quick Scan header, 40-point section headers,
// 75-point car rows, ...).
// What happened comes from the screen (screenshots) and the program's log on stderr.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include <QImage>

#include "platform/Files.h"
#include "screens/harness/screenshots/LayoutCheck.h"
#include "screens/dashboard/DashboardRows.h"
#include "tests/e2e/X11Session.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"
#include "storage/SqliteDatabase.h"
#include "tests/support/SyncServerProcess.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {
const std::filesystem::path kProgram = DRIVANTA_PROGRAM;
const std::filesystem::path kCli = DRIVANTA_CLI_PROGRAM;
const std::filesystem::path kArtefacts = DRIVANTA_E2E_ARTEFACTS;
constexpr double kScale = 1;
// Tall enough for the engine-speed row and the trouble codes' clear button without scrolling.
constexpr int kWindowHeightPoints = 1300;
constexpr auto kLongWait = 40s;  // a slow machine with two cores
const std::string kUser = "e2e-driver";
const std::string kPassword = "e2e-Pass-4711";
const std::string kCarName = "E2E Hatchback";

// Layout in points, from the screens.
constexpr double kBar = 44;
constexpr double kRightBarButtonX = 320 - 5 - 22;  // inside any right bar button
constexpr double kLeftBarButtonX = 5 + 22;         // back / Save
constexpr double kFormRowY(int row) { return kBar + 40 + 44 * row + 22; }  // header 40, rows 44
constexpr double kFirstCarRowTop = kBar + 64 + 40;                          // Quick Scan header, section header
constexpr double kDashboardRowsTop = kBar + 100;                            // the dashboard's header

std::string text(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

// Rows of the trouble-code database that explain a code (a code without any still gets one row).
int descriptionRows(const std::filesystem::path& database, const std::string& code) {
  sqlite3* db = nullptr;
  int rows = 0;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM dtc_diagnostictroublecode WHERE code = ?", -1, &query, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(query, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(query) == SQLITE_ROW) rows = sqlite3_column_int(query, 0);
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return std::max(rows, 1);
}

// Pixels of a colour (within a tolerance) in raw RGB bytes.
int pixelsNear(const std::string& rgb, int r, int g, int b) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    auto close = [](unsigned char value, int want) { return std::abs(static_cast<int>(value) - want) < 40; };
    if (close(static_cast<unsigned char>(rgb[i]), r) && close(static_cast<unsigned char>(rgb[i + 1]), g) &&
        close(static_cast<unsigned char>(rgb[i + 2]), b))
      ++count;
  }
  return count;
}

// Each row of a query on the server's database, its columns joined by "|".
std::vector<std::string> serverRows(const SyncServerProcess& server, const char* sql, int columns) {
  sqlite::Database db(server.database());
  auto query = db.prepare(sql);
  std::vector<std::string> rows;
  while (query.isValid() && query.step() == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < columns; ++column) {
      if (column) row += "|";
      Bytes value = query.columnBlob(column);
      row.append(value.begin(), value.end());
    }
    rows.push_back(row);
  }
  return rows;
}

// The PIDs the scan tool listed as supported, in the last list the log holds.
std::vector<int> supportedPIDsInLog(const std::string& log) {
  const std::regex listed("Supported Sensors: \\(([0-9, ]*)\\)");
  std::string last;
  for (std::sregex_iterator it(log.begin(), log.end(), listed), end; it != end; ++it) last = (*it)[1];
  std::vector<int> supported;
  std::stringstream list(last);
  for (std::string item; std::getline(list, item, ',');) supported.push_back(std::stoi(item));
  return supported;
}

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    // The program keeps the password in the credential file of its private home, never
    // in the user's keyring: no session bus for it.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) _bus = bus;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::filesystem::remove_all(artefacts);
    std::filesystem::create_directories(artefacts);
    std::filesystem::create_directories(scratch);
    EXPECT_EQ(server.certificateMade().status, 0) << server.certificateMade().err;
    if (auto why = server.start()) ADD_FAILURE() << *why;
  }
  ~EndToEnd() override {
    if (_bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", _bus->c_str(), 1);
  }

  // Runs one step; a failure says which step it was and where its screenshot is.
  bool step(int number, const std::string& name, const std::function<void()>& body) {
    _step = "step" + std::to_string(number);
    _shots = 0;
    body();
    if (!::testing::Test::HasFailure()) return true;
    const auto shot = artefacts / (_step + "-failed.png");
    hands.screenshot(shot);
    if (program) std::ofstream(artefacts / "drivanta.log") << program->standardError();
    ADD_FAILURE() << "end-to-end step " << number << " (" << name << ") failed; screenshot: " << shot.string()
                  << "; program log: " << (artefacts / "drivanta.log").string();
    return false;
  }

  // A screenshot once the screen has come to rest; screens with live values never do,
  // so for them only the navigation bar has to (a slide moves it).
  std::filesystem::path shot(const std::string& name, bool live = false) {
    auto file = artefacts / (_step + "-" + std::to_string(++_shots) + "-" + name + ".png");
    if (live) hands.waitUntilBarStill(file, 5s);
    else hands.waitUntilStill(file, 5s);
    return file;
  }

  std::string log() const { return program->standardError(); }
  // Waits until the log holds fragment more often than it did at mark.
  bool waitForLog(const std::string& fragment, std::size_t mark, std::chrono::milliseconds timeout = kLongWait) const {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (occurrences(log(), fragment) > mark) return true;
      if (program->wait(0ms)) return false;  // it died
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  std::size_t seen(const std::string& fragment) const { return occurrences(log(), fragment); }
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kLongWait) const {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (condition()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return condition();
  }
  // Everything in the documents folder, car folders included.
  std::vector<std::filesystem::path> documents() const {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(home.documents(), error), end; !error && it != end;
         it.increment(error))
      paths.push_back(it->path());
    return paths;
  }
  std::vector<std::filesystem::path> uploadFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& path : documents()) {
      if (path.filename().string().rfind("SerializedScanToolResponses-", 0) == 0) files.push_back(path);
    }
    return files;
  }

  // The scanner settings a user would enter, written with the command-line tool; then the
  // window, with every log line on standard error (the steps read it).
  void startProgram(const Elm327Simulator& adapter) {
    ASSERT_EQ(runProgram(kCli, {"config", "set", "scanner.address", "127.0.0.1"}, scratch).status, 0);
    ASSERT_EQ(runProgram(kCli, {"config", "set", "scanner.port", std::to_string(adapter.port())}, scratch).status, 0);
    ASSERT_EQ(runProgram(kCli, {"config", "set", "server.ca", server.certificate().string()}, scratch).status, 0);
    x = std::make_unique<PrivateXServer>(scratch, 800, kWindowHeightPoints + 100);
    ::setenv("DRIVANTA_REPORT_FIRST_FRAME", "1", 1);
    program = std::make_unique<ChildProcess>(
        kProgram,
        std::vector<std::string>{"-platform", "xcb", "--scale", "1", "--verbose", "--server", server.baseURL()},
        scratch);
    ::unsetenv("DRIVANTA_REPORT_FIRST_FRAME");
  }
  void waitForWindow() {
    ASSERT_TRUE(waitFor([&] { return program->standardOutput().find("first frame") != std::string::npos; }))
        << log();
    ASSERT_TRUE(hands.findWindow(program->pid(), 20s)) << "no window";
    hands.resizeTo(320, kWindowHeightPoints);
    ASSERT_EQ(hands.heightPoints(), kWindowHeightPoints);
  }
  // Opens the trouble codes from the header's check-engine button (enabled once the car has
  // reported its lamp) and shows the stored ones.
  void openStoredTroubleCodes() {
    const std::string codeReplies = "TroubleCodeViewController::scanToolDidReceiveResponse";
    for (int attempt = 0; attempt < 20 && seen(codeReplies) == 0; ++attempt) {
      hands.tap(40, kBar + 40);
      waitForLog(codeReplies, 0, 2s);
    }
    ASSERT_GT(seen(codeReplies), 0u) << "the trouble code screen did not open";
    ASSERT_TRUE(waitForLog(codeReplies, seen(codeReplies) + 2)) << "no trouble code replies";
    hands.tap(60 + 50, kBar + 10 + 15);  // "Current"
    ASSERT_TRUE(waitForLog(codeReplies, seen(codeReplies) + 2));
  }
  // Where the clear button is under the stored codes of the profile's units: the segment
  // header, then per code its 44-point header, 75 points per description, the 44-point
  // freeze frame row of the code that stored the unit's frame (its first) and the grouped
  // table's 10-point gap.
  double clearButtonY(const nlohmann::json& units) const {
    const auto database = home.documents() / "QuenmarshTroubleCodeDB.db";
    double footer = kBar + 50;
    for (const auto& unit : units) {
      bool first = true;
      for (const auto& code : unit["storedCodes"]) {
        footer += 44 + 75 * descriptionRows(database, code.get<std::string>()) + (first ? 44 : 0) + 10;
        first = false;
      }
    }
    return footer + 10 + 27;
  }
  // The sheet sits at the bottom: [Clear Light] gap [Cancel], 44 high each, padding 16, spacing 8.
  void tapClearLightInTheSheet() {
    const double cancelTop = kWindowHeightPoints - 8 - 4 - 16 - 44;
    hands.tap(160, cancelTop - 2 * 8 - 44 + 22);
  }

  // Each test's screenshots and log in a folder of its own.
  const std::filesystem::path artefacts =
      kArtefacts / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::optional<std::string> _bus;
  TemporaryHome home;
  std::filesystem::path scratch = home.root() / "scratch";
  SyncServerProcess server{home.root() / "server", home.root()};
  Elm327Simulator simulator;
  std::unique_ptr<PrivateXServer> x;
  OutsideHands hands{scratch, kScale};
  std::unique_ptr<ChildProcess> program;
  std::string _step = "setup";
  int _shots = 0;
};

TEST_F(EndToEnd, FirstLaunchAccountCarLiveValuesTroubleCodesAndSync) {
  startProgram(simulator);

  bool ok = step(1, "first launch: quick start, account creation, back to the list", [&] {
    waitForWindow();
    if (::testing::Test::HasFailure()) return;
    shot("quick-start");
    hands.tap(kRightBarButtonX, kBar / 2);  // Done
    ASSERT_TRUE(waitForLog("Alert: Welcome to Drivanta", 0)) << "the account screen did not open in creation mode";
    shot("welcome");
    hands.key("Return");  // Dismiss
    const std::vector<std::string> fields = {kUser, kPassword, kPassword, "driver@example.org"};
    for (int row = 0; row < 4; ++row) {
      hands.tap(220, kFormRowY(row));
      hands.type(fields[static_cast<std::size_t>(row)]);
    }
    shot("account-form");
    hands.tap(kLeftBarButtonX, kBar / 2);  // Save: creates the account
    ASSERT_TRUE(waitForLog("Alert: Account Created", 0)) << "no success alert";
    shot("account-created");
    EXPECT_EQ(serverRows(server, "SELECT name, email FROM users", 2),
              std::vector<std::string>{kUser + "|driver@example.org"});
    hands.key("Return");  // Ok
    shot("account-saved");
    hands.tap(kLeftBarButtonX, kBar / 2);   // Save again: stores the account and goes back
    ASSERT_TRUE(waitFor([&] { return text(home.root() / "config" / "Drivanta" / "settings.json").find(kUser) !=
                                     std::string::npos; }))
        << "the user name never reached the settings";
    shot("car-list");
  });

  std::vector<int> supported;
  if (ok) ok = step(2, "add a car, live values, the engine speed gauge", [&] {
    hands.tap(kRightBarButtonX, kBar / 2);  // Edit
    shot("editing");
    hands.tap(160, kFirstCarRowTop + 22);  // "Add Car"
    shot("add-car");
    hands.tap(220, kFormRowY(0));
    hands.type(kCarName);
    hands.tap(220, kFormRowY(1));
    hands.type("2012");
    hands.tap(kRightBarButtonX, kBar / 2);  // Save
    shot("car-added");
    hands.tap(kRightBarButtonX, kBar / 2);  // Done
    shot("car-list");
    const std::size_t initialised = seen("SCANTOOL INITIALIZATION COMPLETE");
    hands.tap(160, kFirstCarRowTop + 37);  // the car
    ASSERT_TRUE(waitForLog("SCANTOOL INITIALIZATION COMPLETE", initialised)) << "the dashboard never initialised";
    // The rows are the supported PIDs, as the scan tool listed them.
    supported = supportedPIDsInLog(log());
    ASSERT_FALSE(supported.empty()) << "no supported list in the log";

    const std::string replies = "CarDashboardViewController::scanToolDidReceiveResponse";
    ASSERT_TRUE(waitForLog(replies, seen(replies) + supported.size())) << "no live values";
    auto first = shot("dashboard-a", true);
    ASSERT_TRUE(waitForLog(replies, seen(replies) + supported.size())) << "the values stopped";
    auto second = shot("dashboard-b", true);
    const double rowsHeight = kWindowHeightPoints - kDashboardRowsTop;
    EXPECT_NE(hands.pixels(first, 0, kDashboardRowsTop, 320, rowsHeight),
              hands.pixels(second, 0, kDashboardRowsTop, 320, rowsHeight))
        << "the rows did not change between " << first << " and " << second;

    DashboardRows rows = DashboardRows::forSupportedPIDs(supported);
    double y = kDashboardRowsTop;
    bool found = false;
    for (const auto& key : rows.keys) {
      const double height = rowHeightFor(rowKindFor(*rows.find(key)));
      if (key == rowKeyForPID(0x0C, false)) {
        y += height / 2;
        found = true;
        break;
      }
      y += height;
    }
    ASSERT_TRUE(found) << "the car does not report engine speed";
    ASSERT_LT(y, kWindowHeightPoints);
    const std::string gaugeReplies = "RealTimeGaugeViewController::scanToolDidReceiveResponse";
    const std::size_t gaugeMark = seen(gaugeReplies);
    hands.tap(160, y);
    ASSERT_TRUE(waitForLog(gaugeReplies, gaugeMark)) << "the gauge did not open";
    ASSERT_TRUE(waitForLog(gaugeReplies, seen(gaugeReplies) + 3)) << "the gauge shows no values";
    shot("gauge", true);
    const std::size_t back = seen(replies);
    hands.tap(kLeftBarButtonX, kBar / 2);
    ASSERT_TRUE(waitForLog(replies, back + 3)) << "the dashboard did not take the scan back";
    shot("dashboard-again", true);
  });

  if (ok) ok = step(3, "trouble codes cleared after the warning", [&] {
    openStoredTroubleCodes();
    if (::testing::Test::HasFailure()) return;
    shot("trouble-codes");

    auto profile = nlohmann::json::parse(text(SimulatorProcess::profile("can11-500k")));
    const double clearButton = clearButtonY(profile["ecus"]);
    ASSERT_LT(clearButton + 27, kWindowHeightPoints);
    hands.tap(160, clearButton);
    ASSERT_TRUE(waitForLog("Action sheet: Clearing your check engine light", 0)) << "no warning";
    shot("warning");
    tapClearLightInTheSheet();
    ASSERT_TRUE(waitForLog("Alert: Success", 0)) << "no Success alert";
    shot("success");
    hands.key("Return");
    shot("dashboard-after-clear", true);
  });

  if (ok) ok = step(4, "leave the dashboard and sync", [&] {
    hands.tap(kLeftBarButtonX, kBar / 2);  // back to the list: the replies are written
    ASSERT_TRUE(waitFor([&] { return !uploadFiles().empty(); })) << "no upload files after leaving the dashboard";
    auto before = shot("list-before-sync");
    std::map<std::string, std::string> files;
    for (const auto& file : uploadFiles()) files[file.filename().string()] = text(file);
    const std::string carID = uploadFiles().front().parent_path().filename().string();
    // The server restarts (its machine rebooted) before the sync: the account is still there.
    ASSERT_EQ(server.restart(), std::nullopt);

    hands.tap(160, kFirstCarRowTop + 75 + 25);  // the sync button in the section's footer
    ASSERT_TRUE(waitFor([&] { return uploadFiles().empty(); })) << "the upload files are still there";
    ASSERT_TRUE(waitFor([&] { return serverRows(server, "SELECT body FROM uploads", 1).size() >= files.size(); }))
        << server.log();
    EXPECT_EQ(serverRows(server, "SELECT name FROM cars", 1), std::vector<std::string>{kCarName});
    EXPECT_EQ(serverRows(server, "SELECT car_id FROM car_ids", 1), std::vector<std::string>{carID});
    auto stored = serverRows(server, "SELECT body FROM uploads", 1);
    std::multiset<std::string> uploaded(stored.begin(), stored.end()), expected;
    for (const auto& [name, body] : files) expected.insert(body);
    EXPECT_TRUE(uploaded == expected) << "the server did not store the upload files byte for byte";

    {  // A second client, in a home of its own, downloads the car list of the same account.
      TemporaryHome secondClient;
      const auto folder = secondClient.root();
      ASSERT_EQ(runProgram(kCli, {"config", "set", "server.ca", server.certificate().string()}, folder).status, 0);
      ASSERT_EQ(runProgram(kCli, {"account", "set", "--user", kUser}, folder, kPassword + "\n").status, 0);
      auto list = runProgram(kCli, {"download-cars", "--server", server.baseURL()}, folder);
      ASSERT_EQ(list.status, 0) << list.err;
      EXPECT_NE(list.out.find(kCarName), std::string::npos) << list.out;
    }

    std::filesystem::path after;
    const double markY = kFirstCarRowTop + 22.5;
    ASSERT_TRUE(waitFor([&] {
      after = shot("list-synchronised");
      return pixelsNear(hands.pixels(after, 12.5, markY, 30, 30), 0x3f, 0x9c, 0x4a) > 30;
    })) << "no tick in the car's row: " << after;
    EXPECT_GT(pixelsNear(hands.pixels(before, 12.5, markY, 30, 30), 0xf5, 0xb3, 0x21), 30)
        << "no warning mark before the sync: " << before;
  });

  // Closing the window ends the program through its shutdown sequence.
  program->signal(SIGTERM);
  auto status = program->wait(20s);
  std::ofstream(artefacts / "drivanta.log") << log();
  EXPECT_TRUE(status && *status == 0) << "drivanta did not end cleanly";
  EXPECT_EQ(log().find(kPassword), std::string::npos) << "the password is in the log";
}

// A car with an engine and a gearbox unit: the trouble codes of both are listed (the clear
// button sits below all three), and a clear that the gearbox refuses says so and clears nothing.
TEST_F(EndToEnd, TwoUnitCarTroubleCodesAndARefusedClear) {
  Elm327Simulator twoUnits({"--profile", "can11-two-ecus", "--answer", "04=44|7F 04 22"});
  startProgram(twoUnits);

  bool ok = step(1, "first launch left by the keyboard: no account is stored", [&] {
    waitForWindow();
    if (::testing::Test::HasFailure()) return;
    shot("quick-start");
    hands.tap(kRightBarButtonX, kBar / 2);  // Done on the quick start
    ASSERT_TRUE(waitForLog("Alert: Welcome to Drivanta", 0)) << "the account screen did not open in creation mode";
    hands.key("Escape");  // the alert's Dismiss
    shot("account-creation");
    hands.key("Escape");  // Back: nothing was created
    const std::regex run("PreviouslyRunKey\"\\s*:\\s*true");
    ASSERT_TRUE(waitFor([&] {
      return std::regex_search(text(home.root() / "config" / "Drivanta" / "settings.json"), run);
    })) << "the list did not come back";
    EXPECT_EQ(text(home.root() / "config" / "Drivanta" / "settings.json").find("UsernameKey"), std::string::npos)
        << "an account that was never created was stored";
    shot("car-list");
  });

  if (ok) ok = step(2, "Quick Scan: the codes of both units", [&] {
    const std::size_t initialised = seen("SCANTOOL INITIALIZATION COMPLETE");
    hands.tap(160, kBar + 10 + 27);  // Quick Scan
    ASSERT_TRUE(waitForLog("SCANTOOL INITIALIZATION COMPLETE", initialised)) << "the dashboard never initialised";
    openStoredTroubleCodes();
    if (::testing::Test::HasFailure()) return;
    shot("trouble-codes");
  });

  if (ok) ok = step(3, "a clear refused by the gearbox", [&] {
    auto profile = nlohmann::json::parse(text(SimulatorProcess::profile("can11-two-ecus")));
    std::vector<std::string> codes;
    for (const auto& unit : profile["ecus"]) {
      for (const auto& code : unit["storedCodes"]) codes.push_back(code);
    }
    ASSERT_EQ(codes.size(), 3u);
    const double clearButton = clearButtonY(profile["ecus"]);
    ASSERT_LT(clearButton + 27, kWindowHeightPoints);
    hands.tap(160, clearButton);  // only there when all three codes are listed above it
    ASSERT_TRUE(waitForLog("Action sheet: Clearing your check engine light", 0)) << "no warning under three codes";
    shot("warning");  // once the sheet has slid up
    tapClearLightInTheSheet();
    ASSERT_TRUE(waitForLog("The car refused the clear", 0)) << "the refusal was not noticed";
    ASSERT_TRUE(waitForLog("Alert: ERROR", 0)) << "no alert";
    shot("refused");
    EXPECT_EQ(seen("Trouble Codes Cleared"), 0u) << "a refused clear was taken as done";
    hands.key("Return");  // Dismiss
    shot("codes-still-there");
  });

  program->signal(SIGTERM);
  auto status = program->wait(20s);
  std::ofstream(artefacts / "drivanta.log") << log();
  EXPECT_TRUE(status && *status == 0) << "drivanta did not end cleanly";
}

// A new car whose VIN, year and make come from the car ("Read from Car"), then its dashboard
// and the Inspection Readiness screen, whose verdict is read from the program's log.
TEST_F(EndToEnd, NewCarReadsItsVinAndShowsItsInspectionReadiness) {
  Elm327Simulator twoUnits({"--profile", "can11-two-ecus"});
  startProgram(twoUnits);
  constexpr double kVinRowTop = kBar + 40 + 4 * 44 + 10 + 10;  // below the four car rows and the gap
  constexpr double kReadFromCarY = kVinRowTop + 44 + 22;

  bool ok = step(1, "first launch, no account", [&] {
    waitForWindow();
    if (::testing::Test::HasFailure()) return;
    shot("quick-start");  // once it is at rest
    hands.tap(kRightBarButtonX, kBar / 2);  // Done on the quick start
    ASSERT_TRUE(waitForLog("Alert: Welcome to Drivanta", 0)) << "the account screen did not open in creation mode";
    hands.key("Escape");  // the alert's Dismiss
    shot("account-creation");
    hands.key("Escape");  // Back
    ASSERT_TRUE(waitFor([&] {
      return std::regex_search(text(home.root() / "config" / "Drivanta" / "settings.json"),
                               std::regex("PreviouslyRunKey\"\\s*:\\s*true"));
    })) << "the list did not come back";
    shot("car-list");
  });

  if (ok) ok = step(2, "add a car: its VIN, year and make read from the car", [&] {
    hands.tap(kRightBarButtonX, kBar / 2);  // Edit
    shot("editing");
    hands.tap(160, kFirstCarRowTop + 22);  // "Add Car"
    shot("add-car");
    hands.tap(220, kFormRowY(0));
    hands.type(kCarName);
    auto before = shot("named");
    // The VIN field's text only: the row below lights up when tapped.
    auto vinField = [&](const std::filesystem::path& shot) { return hands.pixels(shot, 110, kVinRowTop + 8, 190, 28); };
    const std::string emptyVinField = vinField(before);
    hands.tap(160, kReadFromCarY);
    std::filesystem::path read;
    ASSERT_TRUE(waitFor([&] {
      read = shot("vin-read");
      return vinField(read) != emptyVinField;
    })) << "the VIN row never filled: " << read;
    hands.tap(kRightBarButtonX, kBar / 2);  // Save
    shot("car-added");
    hands.tap(kRightBarButtonX, kBar / 2);  // Done
    shot("car-list");
    auto cars = runProgram(kCli, {"cars", "--json"}, scratch);
    ASSERT_EQ(cars.status, 0) << cars.err;
    auto list = nlohmann::json::parse(cars.out);
    ASSERT_EQ(list.size(), 1u) << cars.out;
    EXPECT_EQ(list[0]["name"], kCarName);
    EXPECT_EQ(list[0]["vin"], "4T1BF1FK4CU000002");
    EXPECT_EQ(list[0]["year"], "2012") << "the model year the VIN names";
    EXPECT_EQ(list[0]["make"], "Toyota");
  });

  if (ok) ok = step(3, "the dashboard and its Inspection Readiness screen", [&] {
    const std::size_t initialised = seen("SCANTOOL INITIALIZATION COMPLETE");
    hands.tap(160, kFirstCarRowTop + 37);  // the car
    ASSERT_TRUE(waitForLog("SCANTOOL INITIALIZATION COMPLETE", initialised)) << "the dashboard never initialised";
    ASSERT_TRUE(waitForLog("CarDashboardViewController::scanToolDidReceiveResponse", 0)) << "no live values";
    shot("dashboard", true);
    // The readings section is below the parameters, further down than the window reaches:
    // the keyboard goes there (End: its last row, Monitor Tests; Up: Inspection Readiness).
    hands.key("End");
    hands.key("Up");
    shot("readings", true);
    hands.key("Return");
    ASSERT_TRUE(waitForLog("Inspection Readiness shown: ", 0)) << "the readiness screen showed no verdict";
    std::smatch verdict;
    const std::string after = log();
    ASSERT_TRUE(std::regex_search(after, verdict, std::regex("Inspection Readiness shown: ([^\n]*)")));
    EXPECT_EQ(verdict[1].str(),
              "Not ready for an emissions inspection: the check engine light is on and the evaporative system monitor is "
              "not complete yet.");
    shot("readiness");
  });

  program->signal(SIGTERM);
  auto status = program->wait(20s);
  std::ofstream(artefacts / "drivanta.log") << log();
  EXPECT_TRUE(status && *status == 0) << "drivanta did not end cleanly";
}

// The same window by keyboard alone and by mouse drags: the quick start already seen, the
// settings a user would enter.
class EndToEndKeysAndMouse : public EndToEnd {
 protected:
  static constexpr int kRingR = 5, kRingG = 140, kRingB = 245;  // the focus ring's blue
  static constexpr int kRingPixels = 40;                          // a ring's outline, not a stray pixel

  void startPastTheQuickStart(const Elm327Simulator& adapter, bool touchMode = false) {
    const auto settings = home.root() / "config" / "Drivanta" / "settings.json";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << nlohmann::json{{"QuenmarshPreviouslyRunKey", true}, {"DrivantaTouchModeKey", touchMode}};
    startProgram(adapter);
  }
  struct Area {
    double left, top, width, height;  // points
  };
  // Presses Tab until the focus ring shows inside the area, a bounded number of times.
  bool tabUntilRingIn(Area area) {
    for (int presses = 0; presses < 30; ++presses) {
      hands.key("Tab");
      std::this_thread::sleep_for(150ms);
      const auto file = artefacts / (_step + "-tab.png");
      if (hands.screenshot(file) &&
          pixelsNear(hands.pixels(file, area.left, area.top, area.width, area.height), kRingR, kRingG, kRingB) >
              kRingPixels)
        return true;
    }
    return false;
  }
  void finish() {
    program->signal(SIGTERM);
    auto status = program->wait(20s);
    std::ofstream(artefacts / "drivanta.log") << log();
    EXPECT_TRUE(status && *status == 0) << "drivanta did not end cleanly";
  }
  static constexpr Area kRightBarButton{320 - 80, 0, 80, kBar};
};

// Add a car, open its dashboard, a gauge and the trouble codes and go back each time, with
// the keyboard alone: Tab shows where the focus is, Space presses, Return opens a row,
// Escape and Alt+Left go back, and Return never confirms the car's deletion.
TEST_F(EndToEndKeysAndMouse, AKeyboardOnlyWalk) {
  startPastTheQuickStart(simulator);

  bool ok = step(1, "add a car", [&] {
    waitForWindow();
    if (::testing::Test::HasFailure()) return;
    shot("car-list");
    ASSERT_TRUE(tabUntilRingIn(kRightBarButton))
        << "Tab never rang the Edit button";
    hands.key("space");  // Edit
    shot("editing");
    ASSERT_TRUE(tabUntilRingIn({0, kFirstCarRowTop, 320, 44})) << "Tab never rang the Add Car row";
    hands.key("Return");
    ASSERT_TRUE(tabUntilRingIn({100, kFormRowY(0) - 22, 220, 44})) << "Tab never reached the nickname";
    hands.type(kCarName);
    hands.key("Tab");
    hands.type("2012");
    shot("add-car");
    ASSERT_TRUE(tabUntilRingIn(kRightBarButton))
        << "Tab never rang Save";
    hands.key("space");  // Save
    shot("car-added");
    ASSERT_TRUE(tabUntilRingIn(kRightBarButton))
        << "Tab never rang Done";
    hands.key("space");  // Done
    shot("car-list");
  });

  if (ok) ok = step(2, "Return never deletes: the confirmation takes Return as Cancel", [&] {
    ASSERT_TRUE(tabUntilRingIn({0, kFirstCarRowTop, 320, 75})) << "Tab never rang the car's row";
    hands.key("Delete");
    ASSERT_TRUE(waitForLog("Alert: Delete Car?", 0)) << "Delete did not ask";
    shot("delete-asked");
    hands.key("Return");  // Cancel: the next step opens the same car
    shot("after-return");
  });

  if (ok) ok = step(3, "the car's dashboard, a gauge, back with Escape", [&] {
    const std::size_t initialised = seen("SCANTOOL INITIALIZATION COMPLETE");
    ASSERT_TRUE(tabUntilRingIn({0, kFirstCarRowTop, 320, 75})) << "Tab never rang the car's row";
    hands.key("Return");
    ASSERT_TRUE(waitForLog("SCANTOOL INITIALIZATION COMPLETE", initialised))
        << "the dashboard never initialised: the car is gone or Return did not open it";
    const std::string replies = "CarDashboardViewController::scanToolDidReceiveResponse";
    ASSERT_TRUE(waitForLog(replies, seen(replies) + 3)) << "no live values";
    ASSERT_TRUE(tabUntilRingIn({0, kDashboardRowsTop, 320, kWindowHeightPoints - kDashboardRowsTop}))
        << "Tab never rang a dashboard row";
    // The ring is on the first row; the arrow keys take it to engine speed.
    DashboardRows rows = DashboardRows::forSupportedPIDs(supportedPIDsInLog(log()));
    const auto engineSpeed = std::find(rows.keys.begin(), rows.keys.end(), rowKeyForPID(0x0C, false));
    ASSERT_NE(engineSpeed, rows.keys.end()) << "the car does not report engine speed";
    for (auto row = rows.keys.begin(); row != engineSpeed; ++row) hands.key("Down");
    const std::string gaugeReplies = "RealTimeGaugeViewController::scanToolDidReceiveResponse";
    const std::size_t gaugeMark = seen(gaugeReplies);
    hands.key("Return");
    ASSERT_TRUE(waitForLog(gaugeReplies, gaugeMark)) << "Return did not open the row's gauge";
    shot("gauge", true);
    const std::size_t back = seen(replies);
    hands.key("Escape");
    ASSERT_TRUE(waitForLog(replies, back + 3)) << "Escape did not go back to the dashboard";
    shot("dashboard-again", true);
  });

  if (ok) ok = step(4, "the trouble codes, back with Alt+Left, then the list with Escape", [&] {
    const std::string codeReplies = "TroubleCodeViewController::scanToolDidReceiveResponse";
    // The check-engine button in the header, enabled once the car has reported its lamp.
    for (int attempt = 0; attempt < 5 && seen(codeReplies) == 0; ++attempt) {
      ASSERT_TRUE(tabUntilRingIn({0, kBar, 100, 100})) << "Tab never rang the check-engine button";
      hands.key("space");
      waitForLog(codeReplies, 0, 3s);
    }
    ASSERT_GT(seen(codeReplies), 0u) << "Space did not open the trouble codes";
    shot("trouble-codes");
    const std::string replies = "CarDashboardViewController::scanToolDidReceiveResponse";
    const std::size_t back = seen(replies);
    hands.key("alt+Left");
    ASSERT_TRUE(waitForLog(replies, back + 3)) << "Alt+Left did not go back to the dashboard";
    hands.key("Escape");
    ASSERT_TRUE(waitFor([&] { return !uploadFiles().empty(); })) << "Escape did not leave the dashboard";
    shot("car-list");
  });

  finish();
}

// The "Touch Mode" setting brings the on-screen keyboard up for a tapped field.
TEST_F(EndToEndKeysAndMouse, TouchModeBringsUpTheOnScreenKeyboard) {
  startPastTheQuickStart(simulator, true);
  step(1, "tap a field of the car entry", [&] {
    waitForWindow();
    if (::testing::Test::HasFailure()) return;
    EXPECT_EQ(hands.visibleWindows(program->pid()), 1);
    hands.tap(kRightBarButtonX, kBar / 2);  // Edit
    shot("editing");
    hands.tap(160, kFirstCarRowTop + 22);  // "Add Car"
    shot("add-car");
    hands.tap(220, kFormRowY(0));
    EXPECT_TRUE(waitFor([&] { return hands.visibleWindows(program->pid()) == 2; }, 10s))
        << "no on-screen keyboard window";
    hands.type("Panel");  // the real keyboard still types
    shot("keyboard");
  });
  finish();
}

// A mouse drag scrolls a table (and opens nothing); the wheel is not needed.
TEST_F(EndToEndKeysAndMouse, AMouseDragScrollsTheCarList) {
  for (int car = 1; car <= 10; ++car) {
    ASSERT_EQ(runProgram(kCli, {"cars", "add", "--name", "Car " + std::to_string(car)}, scratch).status, 0);
  }
  startPastTheQuickStart(simulator);
  step(1, "drag the list up", [&] {
    waitForWindow();
    if (::testing::Test::HasFailure()) return;
    hands.resizeTo(320, 480);
    const double listHeight = 480 - kFirstCarRowTop;
    auto before = shot("list");
    hands.drag(160, 440, 160, 200);
    auto after = shot("dragged");
    EXPECT_NE(hands.pixels(before, 0, kFirstCarRowTop, 320, listHeight),
              hands.pixels(after, 0, kFirstCarRowTop, 320, listHeight))
        << "the rows did not move: " << before << " " << after;
    EXPECT_EQ(hands.pixels(before, 0, 0, 320, kBar), hands.pixels(after, 0, 0, 320, kBar))
        << "the drag opened a screen: " << after;
    EXPECT_EQ(seen("SCANTOOL INITIALIZATION"), 0u) << "the drag opened a car";
  });
  finish();
}

// The window at the sizes of car panels and laptops, at scales 1, 1.5 and 2, in a real X
// server: resized from outside to each size, and in fullscreen on an 800×480-point panel.
// Every picture is free of black, unpainted areas; the wide ones show two panes (the
// divider at 320 points).
class PanelSizes : public ::testing::Test {
 protected:
  // The quick start and the account walk-through were done on an earlier launch.
  PanelSizes() {
    std::filesystem::create_directories(home.root() / "config" / "Drivanta");
    std::ofstream(home.root() / "config" / "Drivanta" / "settings.json") << R"({"QuenmarshPreviouslyRunKey": true})";
    std::filesystem::create_directories(scratch);
    std::filesystem::create_directories(artefacts);
  }

  std::unique_ptr<ChildProcess> start(double scale, bool fullscreen) {
    ::setenv("DRIVANTA_REPORT_FIRST_FRAME", "1", 1);
    std::vector<std::string> options = {"-platform", "xcb", "--verbose", "--scale", std::to_string(scale)};
    if (fullscreen) options.push_back("--fullscreen");
    auto program = std::make_unique<ChildProcess>(kProgram, options, scratch);
    ::unsetenv("DRIVANTA_REPORT_FIRST_FRAME");
    const auto until = std::chrono::steady_clock::now() + kLongWait;
    while (program->standardOutput().find("first frame") == std::string::npos &&
           std::chrono::steady_clock::now() < until && !program->wait(100ms)) {
    }
    return program;
  }

  // The picture of the window at `size` points: its pixels, no black block, two panes when wide.
  void expectFilled(OutsideHands& hands, double scale, std::pair<int, int> size, const std::string& name) {
    const auto file = artefacts / (name + ".png");
    hands.waitUntilBarStill(file, 5s);  // live values never rest; the bar does once laid out
    EXPECT_EQ(hands.geometry().width, static_cast<int>(size.first * scale + 0.5)) << name;
    EXPECT_EQ(hands.geometry().height, static_cast<int>(size.second * scale + 0.5)) << name;
    const QImage shot(QString::fromStdString(file.string()));
    ASSERT_FALSE(shot.isNull()) << name;
    EXPECT_EQ(shot.width(), hands.geometry().width) << name;
    EXPECT_EQ(blackAreaFaults(shot, scale), QStringList()) << name;
    if (size.first < 640) return;
    const std::string divider = hands.pixels(file, 320, size.second / 2.0, 1, 1);
    ASSERT_GE(divider.size(), 3u) << name;
    EXPECT_LT(static_cast<unsigned char>(divider[0]) + static_cast<unsigned char>(divider[1]), 100) << name << ": one pane";
  }

  const std::filesystem::path artefacts = kArtefacts / "PanelSizes";
  TemporaryHome home;
  std::filesystem::path scratch = home.root() / "scratch";
};

// Quick Scan on the simulator in a wide window, then the window resized across the two-pane
// width and back while the dashboard polls: every size is filled and the replies keep coming.
TEST_F(PanelSizes, AResizeWhileTheDashboardIsLive) {
  Elm327Simulator adapter;
  ASSERT_EQ(runProgram(kCli, {"config", "set", "scanner.address", "127.0.0.1"}, scratch).status, 0);
  ASSERT_EQ(runProgram(kCli, {"config", "set", "scanner.port", std::to_string(adapter.port())}, scratch).status, 0);
  PrivateXServer x(scratch, 1920, 1080);
  auto program = start(1, false);
  OutsideHands hands(scratch, 1);
  ASSERT_TRUE(hands.findWindow(program->pid(), 20s)) << "no window: " << program->standardError();
  hands.resizeTo(1280, 800);
  hands.tap(160, 44 + 10 + 27);  // Quick Scan, in the left pane
  const std::string replies = "CarDashboardViewController::scanToolDidReceiveResponse";
  auto seen = [&] { return occurrences(program->standardError(), replies); };
  auto waitForMore = [&](std::size_t mark) {
    const auto until = std::chrono::steady_clock::now() + kLongWait;
    while (seen() <= mark + 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
    return seen() > mark + 3;
  };
  ASSERT_TRUE(waitForMore(0)) << "the dashboard did not go live";
  for (std::pair<int, int> size : {std::pair{800, 480}, {1920, 1080}, {320, 480}, {1024, 600}}) {
    const std::size_t before = seen();
    hands.resizeTo(size.first, size.second);
    const std::string name = "live-" + std::to_string(size.first) + "x" + std::to_string(size.second);
    EXPECT_TRUE(waitForMore(before)) << name << ": the replies stopped";
    expectFilled(hands, 1, size, name);
  }
  EXPECT_EQ(program->standardError().find("Alert:"), std::string::npos) << "an alert came up";
  program->signal(SIGTERM);
  EXPECT_EQ(program->wait(20s).value_or(-1), 0);
}

TEST_F(PanelSizes, TheWindowFillsEachSizeAndThePanelInFullscreen) {
  for (double scale : {1.0, 1.5, 2.0}) {
    const std::string tag = "scale" + std::to_string(static_cast<int>(scale * 10));
    {
      PrivateXServer x(scratch, static_cast<int>(1920 * scale), static_cast<int>(1080 * scale));
      auto program = start(scale, false);
      OutsideHands hands(scratch, scale);
      ASSERT_TRUE(hands.findWindow(program->pid(), 20s)) << "no window: " << program->standardError();
      for (std::pair<int, int> size : {std::pair{1920, 1080}, {1280, 800}, {1024, 600}, {320, 480}}) {
        hands.resizeTo(size.first, size.second);
        expectFilled(hands, scale, size, tag + "-" + std::to_string(size.first) + "x" + std::to_string(size.second));
      }
      program->signal(SIGTERM);
      EXPECT_EQ(program->wait(20s).value_or(-1), 0) << program->standardError();
    }
    {
      PrivateXServer panel(scratch, static_cast<int>(800 * scale), static_cast<int>(480 * scale));
      auto program = start(scale, true);
      OutsideHands hands(scratch, scale);
      ASSERT_TRUE(hands.findWindow(program->pid(), 20s)) << "no window: " << program->standardError();
      expectFilled(hands, scale, {800, 480}, tag + "-800x480-fullscreen");
      program->signal(SIGTERM);
      EXPECT_EQ(program->wait(20s).value_or(-1), 0) << program->standardError();
    }
  }
}

}  // namespace
