// The web view through its HTTPS requests (the session cookie, the JSON endpoints, the
// CSV) and in a real browser: headless Chromium driven over chromedriver's WebDriver
// interface on 127.0.0.1, run as an unprivileged user; on SQLite and on PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "scantool/ScanToolResponse.h"
#include "tests/syncserver/SyncServerFixture.h"

namespace {

using WebJson = nlohmann::json;

constexpr double kTripOne = 1275395696;      // 2010-06-01 12:34:56 UTC
constexpr double kTripTwo = kTripOne + 3600;  // an hour later: another trip

// Status 0 stands for a request that got no reply. header() gives an empty text for a header that
// is absent, which the tests use to check that no cookie was set.
struct WebReply {
  int status = 0;
  std::string body;
  httplib::Headers headers;
  std::string header(const char* name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

nlohmann::ordered_json recordedReply(std::uint32_t service, std::uint32_t pid, const Bytes& data, double time) {
  ScanToolResponse reply;
  // A reply carries its service number with 0x40 added: 1 becomes 0x41 and 3 becomes 0x43.
  reply.setMode(service | 0x40);
  reply.setPid(pid);
  reply.setData(data);
  auto object = reply.proxyForJson();
  // A fixed time in place of the current one, so the tests can name exact times.
  object["timestamp"] = time;
  return object;
}

// Two trips of engine speed, vehicle speed and coolant temperature, and a stored
// trouble code (P0133, then the padding a line ends with).
std::string recordedTrips() {
  auto list = nlohmann::ordered_json::array();
  // Two trips of three rounds with three replies each make 18; the trouble code below is the
  // nineteenth.
  for (double start : {kTripOne, kTripTwo}) {
    for (std::uint8_t i = 0; i < 3; ++i) {
      double time = start + i;
      // In each trip the bytes decode to 1664, 1728 and 1792 RPM, to 50, 60 and 70 km/h, and, as
      // coolant temperature is the byte less 40, to 50, 51 and 52 degrees Celsius. The offsets of
      // 0.25 and 0.5 seconds give each reply a time of its own.
      list.push_back(recordedReply(1, 0x0C, Bytes{static_cast<std::uint8_t>(0x1A + i), 0x00}, time));
      list.push_back(recordedReply(1, 0x0D, Bytes{static_cast<std::uint8_t>(50 + 10 * i)}, time + 0.25));
      list.push_back(recordedReply(1, 0x05, Bytes{static_cast<std::uint8_t>(90 + i)}, time + 0.5));
    }
  }
  // Stands last in the list although its time lies in the first trip, 0.25 s after that trip's
  // last value. Trips therefore have to be told apart by time and not by position in the upload.
  list.push_back(recordedReply(3, 0, Bytes{0x01, 0x33, 0x00, 0x00}, kTripOne + 2.75));
  return list.dump();
}

// Each test begins with ann owning two cars, bob one, and a single upload on ann-car. The second
// car's name holds markup and quotes, so the browser test can tell whether the page shows it as
// text.
class ServerWebView : public SyncServerTest, public ::testing::WithParamInterface<StoreEngine> {
 protected:
  ServerWebView() : SyncServerTest(GetParam()) {}
  void SetUp() override {
    SyncServerTest::SetUp();
    // The base class's skip does not end this method, and without a server the calls below would
    // fail.
    if (IsSkipped()) return;
    createAccount("ann", "pw-ann");
    createAccount("bob", "pw-bob");
    ASSERT_EQ(send("POST", "/v2/cars/", R"([{"car_id":"ann-car","name":"Golf","year":"2009"},
                                           {"car_id":"ann-other","name":"<b>Up</b> & \"co\""}])",
                   "ann:pw-ann").status, 201);
    ASSERT_EQ(send("POST", "/v2/cars/", R"([{"car_id":"bob-car","name":"Polo"}])", "bob:pw-bob").status, 201);
    ASSERT_EQ(send("POST", "/v2/cars/ann-car/responses/", recordedTrips(), "ann:pw-ann").status, 201);
  }

  WebReply web(const std::string& method, const std::string& path, const std::string& cookie = "",
               const std::string& form = "") {
    // A new client for each request keeps no cookies, so a session counts only where the test
    // passes its cookie. httplib does not follow redirects unless told to, which leaves the 303
    // and its Location for the tests to see.
    httplib::SSLClient client("127.0.0.1", port());
    // The server's own certificate is the one trusted authority here, and verification stays on,
    // so a server showing another certificate gives no reply.
    client.set_ca_cert_path(certificate.c_str());
    client.enable_server_certificate_verification(true);
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    // A method other than POST is sent as GET. The form goes out as given, so its values must
    // already be percent-encoded.
    auto result = method == "POST" ? client.Post(path, headers, form, "application/x-www-form-urlencoded")
                                   : client.Get(path, headers);
    if (!result) return {};
    return {result->status, result->body, result->headers};
  }

  // "NAME=TOKEN" of a fresh session, or empty when the login failed.
  std::string login(const std::string& name, const std::string& password) {
    auto reply = web("POST", "/login", "", "name=" + name + "&password=" + password);
    std::smatch match;
    // Held in a variable because std::smatch points into the text it matched, and match[1] is read
    // below.
    std::string setCookie = reply.header("Set-Cookie");
    static const std::regex cookie("(__Host-drivanta-session=[0-9a-f]{64});.*");
    // A failed login redirects with 303 too, so the status alone proves nothing. It sets no
    // cookie, and the pattern of 64 hex digits then does not match.
    if (reply.status != 303 || !std::regex_match(setCookie, match, cookie)) return {};
    return match[1].str();
  }

  std::int64_t sessions() const { return database()->run("SELECT COUNT(*) FROM sessions", {}).at(0).integer(0); }
};

TEST_P(ServerWebView, TheSessionCookieIsHttpOnlySecureStrictAndKeptInTheDatabase) {
  // A wrong password leads back to the page with a note in the query and sets no cookie.
  auto failed = web("POST", "/login", "", "name=ann&password=wrong");
  EXPECT_EQ(failed.status, 303);
  EXPECT_EQ(failed.header("Location"), "/?login=failed");
  EXPECT_EQ(failed.header("Set-Cookie"), "");

  // The password is sent with %2D for its hyphen, so this login works only if the server decodes
  // the form.
  auto reply = web("POST", "/login", "", "name=ann&password=pw%2Dann");
  ASSERT_EQ(reply.status, 303);
  EXPECT_EQ(reply.header("Location"), "/");
  const std::string setCookie = reply.header("Set-Cookie");
  // Browsers accept a cookie whose name starts with __Host- only with Secure and Path=/ and
  // without a Domain. HttpOnly hides it from scripts, and SameSite=Strict keeps it off requests
  // that come from other sites.
  for (const char* attribute : {"; Path=/", "; HttpOnly", "; Secure", "; SameSite=Strict", "; Max-Age="}) {
    EXPECT_NE(setCookie.find(attribute), std::string::npos) << attribute << " in " << setCookie;
  }
  // Cuts "NAME=TOKEN; Path=/..." at the first semicolon for the Cookie header, and then at the
  // equals sign to get the token alone.
  std::string cookie = setCookie.substr(0, setCookie.find(';'));
  std::string token = cookie.substr(cookie.find('=') + 1);
  EXPECT_NE(login("ann", "pw-ann"), cookie);  // each login its own random token
  // The second login leaves the first session in place.
  EXPECT_EQ(sessions(), 2);
  // Looks for the token itself in the column of hashes and must find no row.
  EXPECT_EQ(database()->run("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {token}).at(0).integer(0), 0)
      << "the token itself is not stored";
  EXPECT_EQ(web("GET", "/web/session", cookie).body, R"({"user":"ann"})");

  // start() ends the running server first, so the session can be known only from the database.
  // web() asks for the port at each request and so follows the new process.
  start();  // another server process on the same database knows the session
  EXPECT_EQ(web("GET", "/web/session", cookie).status, 200);
  auto out = web("POST", "/logout", cookie);
  EXPECT_EQ(out.status, 303);
  // Max-Age=0 makes the browser drop the cookie. The 401 below shows that the server has ended the
  // session as well, so a kept copy of the cookie is of no use.
  EXPECT_NE(out.header("Set-Cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(web("GET", "/web/session", cookie).status, 401);
  // The session that is left is the one from the second login.
  EXPECT_EQ(sessions(), 1);

  const std::string other = login("ann", "pw-ann");
  ASSERT_EQ(web("GET", "/web/session", other).status, 200);
  // Moves the expiry of the sessions into the distant past, which saves the test from waiting. The
  // server has to see the change at the next request.
  database()->run("UPDATE sessions SET expires_at = 1", {});
  EXPECT_EQ(web("GET", "/web/session", other).status, 401) << "an expired session";
  // token belongs to the first login, which was used in several requests.
  EXPECT_EQ(serverLog().find(token), std::string::npos);
  EXPECT_EQ(serverLog().find("pw-ann"), std::string::npos);
}

// A database from before the web view (its schema at version 1) gets the sessions table
// and keeps what it held.
TEST_P(ServerWebView, ADatabaseFromBeforeTheWebViewIsBroughtToTheNewestVersion) {
  const TableRows held = rows();
  // The server must be stopped while the schema is taken back, because it brings the database up
  // to date when it starts.
  stopCleanly();
  {
    // The block closes this connection before the server opens the database again.
    auto db = database();
    db->run("DROP TABLE sessions", {});
    // SQLite keeps the version in the database file as user_version, PostgreSQL in a table of its
    // own.
    db->run(GetParam() == StoreEngine::Sqlite ? "PRAGMA user_version = 1" : "UPDATE schema_version SET version = 1", {});
  }
  start();
  // The rows of users, cars and uploads must come through the upgrade unchanged; the sessions
  // table is new and therefore empty.
  EXPECT_EQ(rows(), held);
  EXPECT_EQ(sessions(), 0);
  const std::string cookie = login("ann", "pw-ann");
  EXPECT_EQ(web("GET", "/web/session", cookie).status, 200);
  EXPECT_EQ(sessions(), 1);
}

TEST_P(ServerWebView, EndpointsAnswerOnlyTheSessionsOwnCars) {
  const std::string ann = login("ann", "pw-ann");
  // With an empty cookie the cases below that expect 404 or 400 would be answered 401 and say
  // nothing about cars.
  ASSERT_FALSE(ann.empty());
  struct Case {
    const char* what;
    std::string path, cookie;
    int status;
  };
  // Another user's car answers 404, just as an id that does not exist, so the reply does not tell
  // that the car is there. The made-up session has the right form, 64 hex digits, and fails
  // because no such session is stored.
  const Case cases[] = {
      {"cars without a cookie", "/web/cars", "", 401},
      {"a car without a cookie", "/web/cars/ann-car/parameters", "", 401},
      {"a made-up session", "/web/cars", "__Host-drivanta-session=" + std::string(64, 'a'), 401},
      {"another user's car's values", "/web/cars/bob-car/parameters", ann, 404},
      {"another user's car's series", "/web/cars/bob-car/series?name=Engine%20RPM", ann, 404},
      {"another user's car's codes", "/web/cars/bob-car/trouble-codes", ann, 404},
      {"another user's car's CSV", "/web/cars/bob-car/export.csv", ann, 404},
      {"SQL in the car id", "/web/cars/x'%20OR%20'1'='1/trips", ann, 404},
      {"a time that is no number", "/web/cars/ann-car/export.csv?from=1;DROP", ann, 400},
      {"an unknown parameter", "/web/cars/ann-car/series?name=Nothing", ann, 404},
      {"an unknown endpoint", "/web/trips", ann, 404},
  };
  for (const auto& c : cases) {
    auto reply = web("GET", c.path, c.cookie);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    // contains() is false for a body that did not parse, so a reply that is not JSON fails the
    // check without a throw.
    EXPECT_TRUE(WebJson::parse(reply.body, nullptr, false).contains("error")) << c.what << ": " << reply.body;
  }

  auto cars = WebJson::parse(web("GET", "/web/cars", ann).body);
  ASSERT_EQ(cars.size(), 2u) << cars;
  // Compares the whole object, so a field added to the reply would fail here. The make and model
  // that were not sent are empty texts.
  EXPECT_EQ(cars[0], (WebJson{{"id", "ann-car"}, {"name", "Golf"}, {"year", "2009"}, {"make", ""}, {"model", ""}}));

  auto parameters = WebJson::parse(web("GET", "/web/cars/ann-car/parameters", ann).body);
  std::vector<std::string> names;
  // Joins name and unit with a space, which is why "Engine RPM" with the unit "RPM" reads "Engine
  // RPM RPM".
  for (const auto& p : parameters) names.push_back(p["name"].get<std::string>() + " " + p["unit"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"Engine Coolant Temperature \u02DAC", "Engine RPM RPM", "Vehicle Speed km/h"}));

  auto trips = WebJson::parse(web("GET", "/web/cars/ann-car/trips", ann).body);
  // The trouble code makes ten replies of the first trip and moves its end to .75. The second trip
  // has the nine values and ends with its last coolant reply at .5.
  EXPECT_EQ(trips, WebJson::parse(R"([{"start":1275395696.0,"end":1275395698.75,"replies":10},
                                      {"start":1275399296.0,"end":1275399298.5,"replies":9}])"));

  // Without a "to" the series runs to the end, so starting at the second trip leaves that trip's
  // three speeds.
  auto speed = WebJson::parse(web("GET", "/web/cars/ann-car/series?name=Vehicle%20Speed&from=1275399296", ann).body);
  EXPECT_EQ(speed["points"], WebJson::parse("[[1275399296.25,50.0],[1275399297.25,60.0],[1275399298.25,70.0]]"));
  auto coolant =
      WebJson::parse(web("GET", "/web/cars/ann-car/series?name=Engine%20Coolant%20Temperature&units=imperial&to=1275395696.5", ann).body);
  // The limit equals the time of the first coolant value, and that value is included. In imperial
  // units 50 degrees Celsius becomes 50 * 9 / 5 + 32 = 122.
  EXPECT_EQ(coolant, WebJson::parse(R"({"name":"Engine Coolant Temperature","unit":"\u02DAF","points":[[1275395696.5,122.0]]})"));

  auto codes = WebJson::parse(web("GET", "/web/cars/ann-car/trouble-codes", ann).body);
  // One entry for each code, with the first and last time it was seen. It was seen once, so both
  // times are equal.
  EXPECT_EQ(codes, WebJson::parse(R"([{"code":"P0133","kind":"stored","first":1275395698.75,"last":1275395698.75,"times":1}])"));

  auto empty = web("GET", "/web/cars/ann-car/export.csv?from=1000&to=2000", ann);
  EXPECT_EQ(empty.status, 200);
  // A range without values is no error: the file then holds its header line alone.
  EXPECT_EQ(empty.body, "time,pid,name,value,text,unit,latitude,longitude\r\n");
  EXPECT_NE(empty.header("Content-Disposition").find("attachment"), std::string::npos);
  auto firstSecond = web("GET", "/web/cars/ann-car/export.csv?from=1275395696&to=1275395697", ann);
  // Times are written in UTC with milliseconds and PIDs in hex. The two commas at the end of each
  // line are the empty latitude and longitude, and lines end in CRLF.
  EXPECT_EQ(firstSecond.body,
            "time,pid,name,value,text,unit,latitude,longitude\r\n"
            "2010-06-01T12:34:56.000Z,0C,Engine RPM,1664,1664,RPM,,\r\n"
            "2010-06-01T12:34:56.250Z,0D,Vehicle Speed,50,50,km/h,,\r\n"
            "2010-06-01T12:34:56.500Z,05,Engine Coolant Temperature,50,50,\u02DAC,,\r\n");
}

TEST_P(ServerWebView, ThePageIsStaticWithAPolicyAndFailedLoginsAreHeldOff) {
  auto page = web("GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form method=\"post\" action=\"/login\">"), std::string::npos);
  // Under this policy the page may run scripts from its own site only, which is why the code and
  // the chart library are served below /static.
  EXPECT_NE(page.header("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  EXPECT_EQ(web("GET", "/static/app.js").status, 200);
  auto chart = web("GET", "/static/chart.js");
  // The chart library comes from a system package, so its reply is checked only where the package
  // is installed.
  if (std::filesystem::exists("/usr/share/javascript/chart.js/chart.min.js")) {
    EXPECT_EQ(chart.status, 200);
    EXPECT_NE(chart.body.find("Chart"), std::string::npos);
  }
  // A path that climbs out of /static must not reach other files.
  EXPECT_EQ(web("GET", "/static/../drivanta-server.db").status, 404);

  createAccount("cy", "pw-cy");  // never logged in: no remembered login lets it through
  // login() returns an empty text for a refused login, so each of the five attempts is seen to
  // fail.
  for (int attempt = 0; attempt < 5; ++attempt) EXPECT_EQ(login("ann", "wrong"), "");
  auto held = web("POST", "/login", "", "name=ann&password=pw-ann");
  // Even the right password is held off now. ann has used the interface before, in SetUp, but that
  // does not help her at the login form.
  EXPECT_EQ(held.header("Location"), "/?login=held");
  EXPECT_EQ(send("GET", "/v2/cars/", "", "cy:pw-cy").status, 429);  // one hold-off for the API and the page
}

// chromedriver's WebDriver interface on 127.0.0.1: one session of headless Chromium.
class Browser {
 public:
  Browser(const std::filesystem::path& outputFolder) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // profile.
    _profile = std::filesystem::temp_directory_path() / ("drivanta-web-" + std::to_string(::getpid()));
    std::filesystem::create_directories(_profile);
    _port = freePort();
    std::vector<std::string> args{"--port=" + std::to_string(_port), "--allowed-ips=127.0.0.1"};
    std::string program = "/usr/bin/chromedriver";
    if (::geteuid() == 0) {
      // Chromium refuses to run as root with its sandbox.
      std::filesystem::permissions(_profile, std::filesystem::perms::all);
      // The command becomes setpriv with its options, then env with HOME set to the profile
      // folder, then chromedriver with the two arguments from above. program still names
      // chromedriver here, so this has to come before the line that changes it to setpriv.
      args.insert(args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "/usr/bin/env",
                                 "HOME=" + _profile.string(), program});
      program = "/usr/bin/setpriv";
    }
    _driver = std::make_unique<ChildProcess>(program, args, outputFolder);
    _client = std::make_unique<httplib::Client>("127.0.0.1", _port);
    // Starting Chromium or loading a page is a single request to chromedriver that can take long.
    _client->set_read_timeout(60, 0);
  }
  ~Browser() {
    // Ending the session makes chromedriver close Chromium. Only then is the driver stopped, and
    // the profile is removed last because the browser writes into it until it ends.
    if (!_session.empty()) _client->Delete("/session/" + _session);
    _driver->signal(SIGTERM);
    _driver->wait(std::chrono::seconds(10));
    std::error_code ignored;
    // The error_code form does not throw when a file cannot be removed, as a destructor must not
    // let an exception out.
    std::filesystem::remove_all(_profile, ignored);
  }

  bool start() {
    // Asks up to 200 times, 50 ms apart, so chromedriver has about 10 seconds to begin to answer.
    for (int turn = 0; turn < 200 && !_client->Get("/status"); ++turn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    WebJson chrome{{"binary", "/usr/bin/chromium"},
                   {"args",
                    {"--headless", "--disable-gpu", "--disable-crash-reporter", "--no-first-run",
                     "--user-data-dir=" + (_profile / "profile").string()}}};
    // Chromium does not know the authority behind the test server's certificate, so the session is
    // told to accept it. That the certificate verifies is checked by the requests made through
    // web().
    auto reply = call("POST", "/session",
                      {{"capabilities", {{"alwaysMatch", {{"browserName", "chrome"}, {"acceptInsecureCerts", true},
                                                          {"goog:chromeOptions", chrome}}}}}});
    // call() gives null JSON when there was no usable reply, and contains() is false for that as
    // well.
    if (!reply.contains("sessionId")) return false;
    _session = reply["sessionId"];
    return true;
  }
  std::string driverLog() const { return _driver->standardError() + _driver->standardOutput(); }

  void open(const std::string& url) { call("POST", "/url", {{"url", url}}); }
  // The result is what the script returns, so the code has to use return. When a script fails,
  // WebDriver answers with an object that describes the error, and the comparison in the test then
  // fails.
  WebJson script(const std::string& code, const WebJson& args = WebJson::array()) {
    return call("POST", "/execute/sync", {{"script", code}, {"args", args}});
  }
  WebJson asyncScript(const std::string& code) {
    // WebDriver passes a callback as the script's last argument and answers with the value that
    // the script hands to it.
    return call("POST", "/execute/async", {{"script", code}, {"args", WebJson::array()}});
  }
  std::string element(const std::string& css) {
    auto found = call("POST", "/element", {{"using", "css selector"}, {"value", css}});
    // For an element that was found, the object has a single key fixed by the WebDriver standard
    // and the element's id as its value, so the value is taken without naming the key.
    return found.is_object() && !found.empty() ? found.begin().value().get<std::string>() : std::string();
  }
  void type(const std::string& css, const std::string& text) {
    call("POST", "/element/" + element(css) + "/value", {{"text", text}});
  }
  // Clicks, then waits for the page that follows to have shown what it loads.
  bool clickAndWait(const std::string& css) {
    // The mark must go before the click. The page shown now already carries it, and ready() would
    // otherwise return at once, before the click has had an effect.
    script("document.body.removeAttribute('data-ready')");
    call("POST", "/element/" + element(css) + "/click", WebJson::object());
    return ready();
  }
  // Waits (bounded) for the page to have shown what it loads.
  bool ready() {
    for (int turn = 0; turn < 200; ++turn) {
      // The body can still be missing while a page loads, hence the first half of the condition.
      // The attribute is a text, so it is compared with "true" in quotes.
      if (script("return document.body && document.body.getAttribute('data-ready')") == "true") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  static int freePort() {
    // The address is left with port 0, so the system chooses a free port on bind and getsockname
    // reads which one. The socket is closed again so that chromedriver can listen there.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    // The port is stored in network byte order.
    return ntohs(address.sin_port);
  }

  WebJson call(const std::string& method, const std::string& path, const WebJson& body) {
    // "/session" itself makes the session. Other paths are placed below it, so "/url" becomes
    // /session/ID/url, which requires that start() has succeeded.
    std::string where = path == "/session" ? path : "/session/" + _session + path;
    auto result = method == "POST" ? _client->Post(where, body.dump(), "application/json") : _client->Get(where);
    // No reply, a body that is not JSON and a reply without "value" all give null JSON, so callers
    // have one case to test for.
    if (!result) return WebJson();
    auto reply = WebJson::parse(result->body, nullptr, false);
    return reply.is_object() && reply.contains("value") ? reply["value"] : WebJson();
  }

  std::filesystem::path _profile;
  int _port = 0;
  std::unique_ptr<ChildProcess> _driver;
  std::unique_ptr<httplib::Client> _client;
  // Empty until start() succeeds, which tells the destructor whether there is a session to end.
  std::string _session;
};

TEST_P(ServerWebView, ABrowserLogsInAndSeesTheCarsChartsTroubleCodesAndCsv) {
  if (!std::filesystem::exists("/usr/bin/chromium") || !std::filesystem::exists("/usr/bin/chromedriver")) {
    GTEST_SKIP() << "Chromium is not installed (Debian's chromium and chromium-driver): the browser test is skipped";
  }
  // Declared inside the test, so the browser is gone before the fixture stops the server and
  // removes the home folder that holds the driver's output.
  Browser browser(home.root());
  ASSERT_TRUE(browser.start()) << browser.driverLog();
  const std::string site = "https://127.0.0.1:" + std::to_string(port());
  browser.open(site + "/");
  ASSERT_TRUE(browser.ready());
  // Without a session the page has to show its login form.
  EXPECT_EQ(browser.script("return document.getElementById('login').hidden"), false);
  browser.type("#login-name", "ann");
  browser.type("#login-password", "pw-ann");
  ASSERT_TRUE(browser.clickAndWait("#login-submit"));
  // The login worked, yet scripts see no cookie at all.
  EXPECT_EQ(browser.script("return document.cookie"), "") << "the session cookie is HttpOnly";
  auto cars = browser.script("return Array.from(document.querySelectorAll('#cars a')).map(a => a.textContent)");
  // textContent gives the name with its tags as characters, and the next check finds no b element,
  // so the page put the name in as text and not as HTML.
  EXPECT_EQ(cars, WebJson::parse(R"(["Golf", "<b>Up</b> & \"co\""])"));
  EXPECT_EQ(browser.script("return document.querySelectorAll('#cars b').length"), 0);

  ASSERT_TRUE(browser.clickAndWait("#cars a[data-car='ann-car']"));
  // Reads label and points from the Chart object behind each canvas, so the test compares numbers
  // and not pixels.
  const char* charts = R"(return Array.from(document.querySelectorAll('#charts canvas')).map(canvas => {
        const set = Chart.getChart(canvas).data.datasets[0];
        return [set.label, set.data.map(point => [point.x, point.y])]; }))";
  // The page opens with two charts, although Vehicle Speed has values too, and each chart spans
  // both trips with three points from each.
  EXPECT_EQ(browser.script(charts), WebJson::parse(R"json([
      ["Engine Coolant Temperature (\u02DAC)", [[1275395696.5,50],[1275395697.5,51],[1275395698.5,52],
                                           [1275399296.5,50],[1275399297.5,51],[1275399298.5,52]]],
      ["Engine RPM (RPM)", [[1275395696,1664],[1275395697,1728],[1275395698,1792],
                            [1275399296,1664],[1275399297,1728],[1275399298,1792]]]])json"));
  auto codes = browser.script("return Array.from(document.querySelectorAll('#codes tbody td')).slice(0, 2)"
                              ".map(td => td.textContent)");
  EXPECT_EQ(codes, WebJson::parse(R"(["P0133", "stored"])"));

  // The second trip, in imperial units.
  browser.script("const trip = document.getElementById('trip'); trip.value = '1';"
                 "document.body.removeAttribute('data-ready');"
                 "trip.dispatchEvent(new Event('change'));"
                 "const units = document.getElementById('units'); units.value = 'imperial';"
                 "units.dispatchEvent(new Event('change'));");
  // The script above fires two changes, one after the other, and the mark may already be set by
  // the load for the first. The loop therefore waits for the final picture itself: the Fahrenheit
  // label and the three points of one trip.
  WebJson shown;
  for (int turn = 0; turn < 200; ++turn) {
    shown = browser.script(charts);
    // The size is tested first because fewer charts may be there while the page redraws. If the
    // state does not come within the 200 turns, the check below shows the last one seen.
    if (shown.size() == 2 && shown[0][0] == "Engine Coolant Temperature (\u02DAF)" && shown[0][1].size() == 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // 50, 51 and 52 degrees Celsius times 1.8 plus 32 are 122, 123.8 and 125.6.
  EXPECT_EQ(shown[0], WebJson::parse(R"json(["Engine Coolant Temperature (\u02DAF)",
                                         [[1275399296.5,122],[1275399297.5,123.8],[1275399298.5,125.6]]])json"));

  // The trip's CSV, fetched by the page as a click on the link would.
  auto csv = browser.asyncScript("const done = arguments[arguments.length - 1];"
                                 "fetch(document.getElementById('export-link').href).then(r => r.text()).then(done)");
  ASSERT_TRUE(csv.is_string()) << csv;
  std::string text = csv.get<std::string>();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10) << text;  // the header and nine values
  // rfind with position 0 matches only at the start of the text. The first value is from 13:34:56,
  // so the link follows the chosen trip.
  EXPECT_EQ(text.rfind("time,pid,name,value,text,unit,latitude,longitude\r\n2010-06-01T13:34:56.000Z,0C,Engine RPM,1664,", 0),
            0u)
      << text;
  // The coolant is still 52 degrees Celsius although the page shows imperial units, so the CSV
  // keeps the metric values.
  EXPECT_NE(text.find("2010-06-01T13:34:58.500Z,05,Engine Coolant Temperature,52,52,\u02DAC,,\r\n"), std::string::npos);
}

// Both engines run the same tests, as the web view must answer alike on either.
INSTANTIATE_TEST_SUITE_P(Engines, ServerWebView, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgresql),
                         engineName);

}  // namespace
