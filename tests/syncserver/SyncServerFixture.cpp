/*
 * Runs drivanta-server as a child process for each test and lets the test look at it through HTTPS
 * requests, its log and a direct connection to its database. The constructor clears process-wide
 * state, has the certificate made, chooses the database and starts the server; SetUp() only turns
 * a recorded reason into a skip. Requests go from send() through sendTo() to the client's HTTPS
 * code and come back as a ServerReply. The environment, the settings and the car and response
 * caches belong to the whole test process, so tests in one process have to run one after another,
 * and the destructor stops the servers before it puts the environment back.
 */
#include "tests/syncserver/SyncServerFixture.h"

#include <cstdio>

#include "app/SettingsManager.h"
#include "platform/Base64.h"
#include "platform/Files.h"
#include "scantool/ScanToolResponse.h"
#include "server/ServerAddress.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "storage/SqliteDatabase.h"
#include "tests/syncserver/PostgresTestServer.h"
#include "tools/drivanta-server/PostgresConnection.h"
#include "tools/drivanta-server/SqliteConnection.h"

// GoogleTest calls this when a comparison of rows fails, so the message shows the counts by name
// and not the bytes of the struct.
void PrintTo(const TableRows& rows, std::ostream* out) {
  *out << "users " << rows.users << ", cars " << rows.cars << ", car ids " << rows.carIDs << ", uploads "
       << rows.uploads << ", replies " << rows.replies << ", measurements " << rows.measurements;
}

// GoogleTest takes only letters, digits and underscores in these names.
std::string engineName(const ::testing::TestParamInfo<StoreEngine>& info) {
  return info.param == StoreEngine::Sqlite ? "Sqlite" : "Postgresql";
}

void PrintTo(StoreEngine engine, std::ostream* out) { *out << (engine == StoreEngine::Sqlite ? "SQLite" : "PostgreSQL"); }

namespace {

std::optional<std::string> takeEnvironment(const char* name) {
  std::optional<std::string> before;
  // Copies the text before the variable is removed, as the pointer from getenv may not be used
  // after that.
  if (const char* value = std::getenv(name)) before = value;
  ::unsetenv(name);
  return before;
}

void putBackEnvironment(const char* name, const std::optional<std::string>& value) {
  // A variable that was not set before stays unset; one that was set to an empty text gets that
  // back.
  if (value) ::setenv(name, value->c_str(), 1);
}

}  // namespace

SyncServerTest::SyncServerTest(StoreEngine engine) : _engine(engine) {
  // The programs must never reach the user's keyring, and the server's certificate is
  // trusted through server.ca alone.
  _bus = takeEnvironment("DBUS_SESSION_BUS_ADDRESS");
  _certFile = takeEnvironment("SSL_CERT_FILE");
  serveraddress::setOneOffServerURL(std::nullopt);
  // Both caches are single objects shared by the test process. They are emptied here and again in
  // the destructor, so cars and responses do not pass from one test to the next.
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  data = home.root() / "server";
  _process = std::make_unique<SyncServerProcess>(data, home.root());
  certificate = _process->certificate();
  // The certificate has already been made at this point. The program's status is checked here, and
  // its output is kept for tests that compare the fingerprint.
  EXPECT_EQ(_process->certificateMade().status, 0) << _process->certificateMade().err;
  fingerprintLine = _process->certificateMade().out;
  SettingsManager::defaultManager().setServerCAFile(certificate.string());
  if (_engine == StoreEngine::Postgresql) {
    // shared() fills _skipReason when it has no server to give. The constructor then returns
    // without starting anything and leaves the skip to SetUp(), because GTEST_SKIP cannot be used
    // in a constructor.
    auto* postgres = PostgresTestServer::shared(_skipReason);
    if (!postgres) return;
    // A filled _databaseURL is what makes serverArguments() and database() choose PostgreSQL;
    // while it is empty both use SQLite.
    _databaseURL = postgres->newDatabaseURL();
  }
  start();
}

void SyncServerTest::SetUp() {
  if (!_skipReason.empty()) GTEST_SKIP() << "PostgreSQL cannot start here, so its half of the test is skipped: " << _skipReason;
}

SyncServerTest::~SyncServerTest() {
  // The processes must end before the members are destroyed, since their data and output lie in
  // the temporary home.
  stopCleanly();
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  putBackEnvironment("DBUS_SESSION_BUS_ADDRESS", _bus);
  putBackEnvironment("SSL_CERT_FILE", _certFile);
}

void SyncServerTest::stopCleanly() {
  // Also what a sanitizer build's server says with its exit status.
  if (auto status = stop()) {
    EXPECT_EQ(*status, 0) << serverLog();
  }
}

std::vector<std::string> SyncServerTest::serverArguments(const std::vector<std::string>& extra) const {
  std::vector<std::string> args;
  if (!_databaseURL.empty()) args = {"--database", _databaseURL};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

void SyncServerTest::start(const std::vector<std::string>& extra) {
  // Ends the servers from startAnother() as well, so after start() just one server runs.
  stopCleanly();
  if (auto why = _process->start(serverArguments(extra))) {
    ADD_FAILURE() << *why;
    return;
  }
  // Set only after the start, because the port is known once the server listens.
  SettingsManager::defaultManager().setServerURL(baseURL());
}

void SyncServerTest::restart() {
  if (auto why = _process->restart()) ADD_FAILURE() << *why;
}

int SyncServerTest::startAnother() {
  // Output files of its own; the certificate is the first server's (its own attempt to make
  // one finds it there).
  auto folder = home.root() / ("other-server-" + std::to_string(_others.size() + 1));
  std::filesystem::create_directories(folder);
  // Stored before it is started, so stop() also deals with a server whose start failed.
  _others.push_back(std::make_unique<SyncServerProcess>(data, folder));
  if (auto why = _others.back()->start(serverArguments({}))) {
    ADD_FAILURE() << *why;
    // No server listens on port 0, so callers can take it as a failure.
    return 0;
  }
  return _others.back()->port();
}

std::optional<int> SyncServerTest::stop() {
  // The other servers' exit statuses are checked here, as the return value carries only that of
  // the first server.
  for (auto& other : _others) {
    if (auto status = other->stop()) {
      EXPECT_EQ(*status, 0) << other->log();
    }
  }
  // With the list empty, the next startAnother() counts from other-server-1 again.
  _others.clear();
  return _process->stop();
}

void SyncServerTest::signalServer(int number) { _process->signal(number); }

ServerReply SyncServerTest::send(const std::string& method, const std::string& path, const std::string& body,
                                 const std::optional<std::string>& credentials, const Headers& headers) {
  return sendTo(port(), method, path, body, credentials, headers);
}

ServerReply SyncServerTest::sendTo(int port, const std::string& method, const std::string& path, const std::string& body,
                                   const std::optional<std::string>& credentials, const Headers& headers) {
  HttpRequest request;
  request.setURL("https://127.0.0.1:" + std::to_string(port) + "/api" + path);
  request.setHTTPMethod(method);
  request.setHTTPBody(Bytes(body.begin(), body.end()));
  if (!body.empty()) request.setValueForHTTPHeaderField("application/json", "Content-Type");
  if (credentials) {
    request.setValueForHTTPHeaderField(
        "Basic " + base64StringFromData(Bytes(credentials->begin(), credentials->end())), "Authorization");
  }
  // The pairs hold the name first, while the setter takes the value first.
  for (const auto& [name, value] : headers) request.setValueForHTTPHeaderField(value, name);
  HttpsReply reply = sendHttpsRequest(request);
  // Status 0 means that no HTTP reply came, with the transport's error as text. A refusal such as
  // 404 is a normal reply and leaves error empty.
  if (!reply.head) return {0, {}, reply.error ? reply.error->localizedDescription : "no reply"};
  return {reply.head->statusCode(), std::string(reply.body.begin(), reply.body.end()), {}};
}

void SyncServerTest::createAccount(const std::string& user, const std::string& password) {
  nlohmann::json account = nlohmann::json::array({{{"username", user}, {"password", password}}});
  auto reply = send("POST", "/v2/accounts/", account.dump());
  // ASSERT leaves only this function; a test that calls it goes on after a failure.
  ASSERT_EQ(reply.status, 201) << reply.body << reply.error;
}

std::unique_ptr<syncstore::SqlConnection> SyncServerTest::database() const {
  // Each call opens a new connection that the caller owns, separate from the server's own.
  if (!_databaseURL.empty()) return std::make_unique<syncstore::PostgresConnection>(_databaseURL);
  return std::make_unique<syncstore::SqliteConnection>(syncstore::sqliteFileIn(data));
}

TableRows SyncServerTest::rows() const {
  auto db = database();
  auto count = [&db](const char* sql) { return db->run(sql, {}).at(0).integer(0); };
  // The values fill TableRows by position, so the queries must stay in the order of its fields.
  return {count("SELECT COUNT(*) FROM users"), count("SELECT COUNT(*) FROM cars"), count("SELECT COUNT(*) FROM car_ids"),
          count("SELECT COUNT(*) FROM uploads"), count("SELECT COUNT(*) FROM replies"),
          count("SELECT COUNT(*) FROM measurements")};
}

std::vector<std::string> SyncServerTest::uploadBodies() const {
  std::vector<std::string> bodies;
  for (const auto& row : database()->run("SELECT body FROM uploads ORDER BY id", {})) {
    Bytes body = row.blob(0);
    bodies.emplace_back(body.begin(), body.end());
  }
  return bodies;
}

std::vector<std::string> SyncServerTest::measurements(std::uint32_t pid) const {
  std::vector<std::string> values;
  for (const auto& row : database()->run("SELECT name, value, unit FROM measurements WHERE pid = ? "
                                         "ORDER BY upload, position, item",
                                         {std::int64_t{pid}})) {
    char value[32];
    // %g drops trailing zeros: the first reply of uploadText(12) comes out as "Engine RPM 1664
    // RPM".
    std::snprintf(value, sizeof value, "%g", row.real(1));
    values.push_back(row.text(0) + " " + value + " " + row.text(2));
  }
  return values;
}

ProgramResult SyncServerTest::server(const std::vector<std::string>& args, const std::string& input) {
  return _process->run(args, input);
}

ProgramResult SyncServerTest::cli(const std::vector<std::string>& args, const std::string& input) {
  // Settings of its own: the test process writes its settings file whole, which would
  // undo what the program set. The cars and their files are shared.
  auto config = home.root() / "cli-config";
  std::optional<std::string> before;
  if (const char* value = std::getenv("XDG_CONFIG_HOME")) before = value;
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  auto result = runProgram(DRIVANTA_CLI_PROGRAM, args, home.root(), input);
  // The changed variable is meant for the child alone. Here it also has to be removed when it was
  // not set before, since this function set it.
  if (before) ::setenv("XDG_CONFIG_HOME", before->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  return result;
}

CarObjectPtr SyncServerTest::addCar(const std::string& name) {
  auto car = CarObject::newCar();
  car->setName(name);
  car->setYear("2009");
  car->setMake("Make");
  car->setModel("Model");
  CarObjectCacheManager::defaultCacheManager().addCar(car);
  return car;
}

std::filesystem::path SyncServerTest::addUploadFile(const CarObject& car, std::uint32_t pid) {
  char name[96];
  // The counter fills the seconds, so the files of one test get different names: 12:34:00, then
  // 12:34:01.
  std::snprintf(name, sizeof name, "SerializedScanToolResponses-2010-06-01 12:34:%02d +0000.json", _uploadFiles++);
  auto path = home.documents() / *car.carID() / name;
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(writeFileAtomically(path, uploadText(pid)));
  return path;
}

// Uses fixed data and times and no clock, so two calls with the same PID give equal texts. The
// tests of retried uploads depend on this.
std::string SyncServerTest::uploadText(std::uint32_t pid) {
  auto list = nlohmann::ordered_json::array();
  for (std::uint32_t i = 0; i < 3; ++i) {
    ScanToolResponse reply;
    reply.setMode(0x41);  // the reply to a service 01 request
    reply.setPid(pid);
    // The first byte rises by one for each reply. For PID 12, engine speed, 0x1A 0x00 is 26 * 256
    // / 4 = 1664 RPM, followed by 1728 and 1792.
    reply.setData(Bytes{static_cast<std::uint8_t>(0x1A + i), 0x00});
    auto object = reply.proxyForJson();
    // Replaces the time with 2010-06-01 12:34:56.25 UTC plus one second for each reply.
    object["timestamp"] = 1275395696.25 + i;
    list.push_back(object);
  }
  return list.dump();
}
