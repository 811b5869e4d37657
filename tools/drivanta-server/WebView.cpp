/*
 * Answers a browser's requests for the web view: static files, form login and logout, and JSON or
 * CSV reads of a user's cars. handle turns exceptions into a 500 and leaves the choice to route,
 * which serves login, logout and static files without a session and the rest only with one. login
 * has SyncService check the password, stores a hash of a fresh token and sends the token itself as
 * a cookie. sessionUser turns that cookie back into a user id, which carRequest needs to find the
 * car. Conversion to imperial happens only while a reply is built.
 */
#include "tools/drivanta-server/WebView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "scantool/ScanToolResponse.h"
#include "sensors/Sensor.h"
#include "sensors/SensorDescriptor.h"
#include "tools/drivanta-server/Digest.h"
#include "tools/drivanta-server/WebFiles.h"
#include "tools/drivanta-server/WebForm.h"

namespace {

using WebJson = nlohmann::ordered_json;

// "__Host-": the browser keeps it only from a secure origin, for the whole host, and
// lets no other site or subdomain set it.
constexpr const char* kSessionCookie = "__Host-drivanta-session";
// Used both for the expiry in the store and for the cookie's Max-Age, so that the two end
// together.
constexpr std::int64_t kSessionSeconds = 12 * 3600;
constexpr std::size_t kTokenBytes = 32;
constexpr std::int64_t kMaxSeriesPoints = 20000;
constexpr std::int64_t kMaxExportRows = 500000;
constexpr double kTripPauseSeconds = 600;  // a longer pause between replies starts a new trip
// These stand in for an absent bound and also limit what timeBound accepts from the query.
constexpr double kEarliest = -1e15, kLatest = 1e15;

std::int64_t webSecondsNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void addWebHeaders(SyncReply& reply) {
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  reply.headers.emplace_back("Referrer-Policy", "no-referrer");
  reply.headers.emplace_back("X-Frame-Options", "DENY");
  reply.headers.emplace_back("Content-Security-Policy",
                             "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                             "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'");
}

// The replies of the view are all built through here, which is what gives each of them the web
// headers. Only a caller that passes cached leaves out no-store.
SyncReply webReply(int status, std::string body, std::string contentType, bool cached = false) {
  SyncReply reply{status, std::move(body), {}, std::move(contentType)};
  addWebHeaders(reply);
  if (!cached) reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

SyncReply webJson(const WebJson& body) { return webReply(200, body.dump(), "application/json"); }
SyncReply webRefusal(int status, const std::string& why) {
  return webReply(status, WebJson{{"error", why}}.dump(), "application/json");
}

// A 303 makes the browser fetch the location with GET after its POST; route refuses a POST to "/"
// with 405.
SyncReply seeOther(const std::string& location) {
  SyncReply reply = webReply(303, std::string(), "text/plain");
  reply.headers.emplace_back("Location", location);
  return reply;
}

// Browsers accept a "__Host-" cookie only with Secure, Path=/ and no Domain, so changing these
// attributes would make them drop the cookie and the login with it. A maxAge of 0 deletes the
// cookie.
std::string sessionCookie(const std::string& value, std::int64_t maxAge) {
  return std::string(kSessionCookie) + "=" + value + "; Path=/; Max-Age=" + std::to_string(maxAge) +
         "; HttpOnly; Secure; SameSite=Strict";
}

std::optional<std::string> queryValue(const SyncRequest& request, const char* name) {
  return webform::field(request.query, name);
}

// A time bound of the query: absent is the fallback, present must be a finite number.
std::optional<double> timeBound(const SyncRequest& request, const char* name, double fallback) {
  auto text = queryValue(request, name);
  if (!text || text->empty()) return fallback;
  char* end = nullptr;
  double value = std::strtod(text->c_str(), &end);
  // strtod stops at the first character it can't use, so "12x" leaves end short of the text's end
  // and is refused. It also reads "nan" and "inf", which isfinite turns away.
  if (end != text->c_str() + text->size() || !std::isfinite(value) || value < kEarliest || value > kLatest) {
    return std::nullopt;
  }
  return value;
}

const char* codeKind(std::uint32_t service) {
  switch (service) {
    case 3: return "stored";
    case 7: return "pending";
    // The remaining service of a CodeReply is 0x0A.
    default: return "permanent";
  }
}

// Each code once per kind, with when it was first and last reported.
WebJson troubleCodesJson(const std::vector<syncstore::CodeReply>& replies) {
  struct Seen {
    double first, last;
    std::int64_t times;
  };
  // A searched vector rather than a map keeps the codes in the order they first appear. The key
  // includes the kind, so a code both stored and pending gives two entries.
  std::vector<std::pair<std::pair<std::string, std::string>, Seen>> seen;
  for (const auto& stored : replies) {
    ScanToolResponse reply;
    // A reply's mode is its request's service with bit 0x40 set: 3 becomes 0x43 and 0x0A becomes
    // 0x4A.
    reply.setMode(stored.service ^ 0x40);
    reply.setData(stored.data);
    // A reply that yields no list counts as one without codes, so it doesn't stop the others.
    for (const auto& code : Sensor::troubleCodesForResponse(reply).value_or(TroubleCodeList{})) {
      if (code == "P0000") continue;  // the padding after a line's last code
      std::pair<std::string, std::string> key{code, codeKind(stored.service)};
      auto found = std::find_if(seen.begin(), seen.end(), [&](const auto& entry) { return entry.first == key; });
      if (found == seen.end()) {
        seen.push_back({key, {stored.time, stored.time, 1}});
      } else {
        // Times are not compared here: first and last follow the order of the list, which
        // therefore has to run from oldest to newest.
        found->second.last = stored.time;
        ++found->second.times;
      }
    }
  }
  WebJson list = WebJson::array();
  for (const auto& [key, when] : seen) {
    list.push_back({{"code", key.first}, {"kind", key.second}, {"first", when.first}, {"last", when.last},
                    {"times", when.times}});
  }
  return list;
}

// A parameter's unit and values as the chosen units show them: the clients' own
// conversion of each PID's value to imperial.
struct ShownUnits {
  std::string unit;
  SensorConverter convert = nullptr;
};
// Falls back to the stored unit with a null convert whenever there is no imperial form: an unknown
// PID, an item beyond the descriptor's two measurements, or a measurement lacking a unit or a
// function. Unit and function are taken together, so a label never changes without its values.
ShownUnits shownUnits(const syncstore::Parameter& parameter, bool imperial) {
  if (!imperial) return {parameter.unit};
  const multi_sensor_t* row = sensorDescriptorForPID(parameter.pid);
  if (!row || parameter.item > 1) return {parameter.unit};
  const sensor_descriptor_t& measurement = parameter.item == 0 ? row->measurement1 : row->measurement2;
  if (!measurement.imperialUnit || !measurement.convertFunction) return {parameter.unit};
  return {measurement.imperialUnit, measurement.convertFunction};
}

// A float's value as its own digits say it (123.8, not 123.80000305).
double floatDigits(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return std::strtod(text, nullptr);
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 5" pipe becomes "5"" pipe".
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csvTime(double seconds) {
  // floor, not truncation, keeps the fraction from going negative before 1970: -0.25 gives whole
  // -1 and 750 ms, shown as 23:59:59.750 of the day before.
  double whole = std::floor(seconds);
  auto milliseconds = static_cast<int>(std::lround((seconds - whole) * 1000));
  // Rounding can reach a full second: 12.9996 gives 999.6, rounded to 1000, which would print as
  // four digits. The carry makes it 13.000.
  if (milliseconds == 1000) {
    whole += 1;
    milliseconds = 0;
  }
  std::time_t time = static_cast<std::time_t>(whole);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
  return text;
}

std::string csvNumber(double value) {
  char text[32];
  // Ten significant digits keep seven decimals of a three-digit longitude, such as -122.4194155.
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string exportCsv(const std::vector<syncstore::ExportRow>& rows) {
  std::string csv = "time,pid,name,value,text,unit,latitude,longitude\r\n";
  for (const auto& row : rows) {
    char pid[16];
    // The PID is written in hex with at least two digits, so 12 appears as 0C.
    std::snprintf(pid, sizeof pid, "%02X", row.pid);
    // Both coordinates at -1 mean no position, and the two columns stay empty. A position with
    // just one of them at -1 is still written.
    bool located = row.latitude != -1 || row.longitude != -1;
    csv += csvTime(row.time) + "," + pid + "," + csvField(row.name) + "," + (row.value ? csvNumber(*row.value) : "") +
           "," + csvField(row.text) + "," + csvField(row.unit) + "," + (located ? csvNumber(row.latitude) : "") + "," +
           (located ? csvNumber(row.longitude) : "") + "\r\n";
  }
  return csv;
}

}  // namespace

// The chart library is read once, here, so a file replaced on disk is served only after a new
// WebView is built.
WebView::WebView(syncstore::SyncStore& store, SyncService& service, const std::filesystem::path& chartLibrary)
    : _store(store), _service(service), _chartLibrary(readTextFile(chartLibrary)) {}

// Has to agree with route: a new page outside the two prefixes must be added in both places.
bool WebView::isWebPath(const std::string& path) {
  return path == "/" || path == "/login" || path == "/logout" || path.rfind("/static/", 0) == 0 ||
         path.rfind("/web/", 0) == 0;
}

SyncReply WebView::handle(const SyncRequest& request, std::string& serverFault) {
  try {
    return route(request);
  } catch (const std::exception& error) {
    // The reason goes to the caller alone; the browser gets a general sentence.
    serverFault = error.what();
    return webRefusal(500, "the server could not complete the request");
  }
}

SyncReply WebView::route(const SyncRequest& request) {
  const std::string& path = request.path;
  const bool get = request.method == "GET", post = request.method == "POST";
  // Login, logout and static files come before the session check because a browser without a
  // session needs them to log in.
  if (path == "/login" || path == "/logout") {
    if (!post) return webRefusal(405, "method not allowed here");
    return path == "/login" ? login(request) : logout(request);
  }
  if (!get) return webRefusal(405, "method not allowed here");
  if (path == "/") return staticFile("/static/index.html");
  if (path.rfind("/static/", 0) == 0) return staticFile(path);

  // From here on a session is required, so even an unknown path under /web/ gives 401 rather than
  // 404 without one.
  auto user = sessionUser(request);
  if (!user) return webRefusal(401, "log in first");
  if (path == "/web/session") return webJson({{"user", _store.userName(*user)}});
  if (path == "/web/cars") {
    WebJson list = WebJson::array();
    for (const auto& car : _store.carsOf(*user)) {
      list.push_back({{"id", car.carID}, {"name", car.name}, {"year", car.year}, {"make", car.make},
                      {"model", car.model}});
    }
    return webJson(list);
  }
  // The car id may hold anything but '/', and the last part allows the dot and hyphen of
  // "export.csv" and "trouble-codes". Being static, the expression is compiled only once.
  static const std::regex carPath("/web/cars/([^/]+)/([a-z.-]+)");
  std::smatch match;
  if (std::regex_match(path, match, carPath)) return carRequest(*user, match[1].str(), match[2].str(), request);
  return webRefusal(404, "no such resource");
}

SyncReply WebView::staticFile(const std::string& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"}, {".css", "text/css"}};
  if (path == "/static/chart.js") {
    if (!_chartLibrary) return webRefusal(404, "the chart library is not installed on the server");
    return webReply(200, *_chartLibrary, types.at(".js"), true);
  }
  auto file = webfiles::file(path);
  if (!file) return webRefusal(404, "no such resource");
  auto type = types.find(std::filesystem::path(path).extension().string());
  // Unlike the chart library, these files go out with no-store, so the browser fetches them anew.
  return webReply(200, std::string(*file), type == types.end() ? "application/octet-stream" : type->second);
}

SyncReply WebView::login(const SyncRequest& request) {
  // Only the start is compared, so a parameter such as "; charset=UTF-8" may follow.
  if (request.contentType.value_or("").rfind("application/x-www-form-urlencoded", 0) != 0) {
    return webRefusal(415, "the login is a form");
  }
  auto form = webform::fields(request.body);
  if (!form) return webRefusal(400, "the form is malformed");
  auto name = webform::field(*form, "name");
  auto password = webform::field(*form, "password");
  auto user = _service.login(name, password.value_or(""), request.peer);
  // A refusal becomes a redirect to the page, which learns the outcome from the query: "held" for
  // 429, "failed" for the rest.
  if (auto* refused = std::get_if<SyncReply>(&user)) {
    return seeOther(refused->status == 429 ? "/?login=held" : "/?login=failed");
  }
  std::string token = digest::randomHex(kTokenBytes);
  std::int64_t now = webSecondsNow();
  // The store gets only the token's hash, so what it keeps can't be used as a cookie. The session
  // is stored before the cookie is sent.
  _store.addSession(digest::sha256Hex(token), std::get<std::int64_t>(user), now + kSessionSeconds, now);
  SyncReply reply = seeOther("/");
  reply.headers.emplace_back("Set-Cookie", sessionCookie(token, kSessionSeconds));
  return reply;
}

SyncReply WebView::logout(const SyncRequest& request) {
  if (auto token = webform::cookie(request.cookie.value_or(""), kSessionCookie)) {
    _store.removeSession(digest::sha256Hex(*token));
  }
  // The cookie is cleared even when the request carried none or its session was already gone.
  SyncReply reply = seeOther("/");
  reply.headers.emplace_back("Set-Cookie", sessionCookie("", 0));
  return reply;
}

std::optional<std::int64_t> WebView::sessionUser(const SyncRequest& request) {
  auto token = webform::cookie(request.cookie.value_or(""), kSessionCookie);
  // A token is 32 bytes in hex, so a length other than 64 is refused without asking the store.
  if (!token || token->size() != kTokenBytes * 2) return std::nullopt;
  return _store.sessionUser(digest::sha256Hex(*token), webSecondsNow());
}

SyncReply WebView::carRequest(std::int64_t user, const std::string& carID, const std::string& what,
                              const SyncRequest& request) {
  // The lookup is tied to the user, so another user's car and an unknown one give the same 404.
  // The calls below use the store's own id, not the client's.
  auto car = _store.carOfUser(user, carID);
  if (!car) return webRefusal(404, "no such car");
  // Checked ahead of the choice of resource, so a malformed bound gives 400 even for "trips",
  // which doesn't use it.
  auto from = timeBound(request, "from", kEarliest), to = timeBound(request, "to", kLatest);
  if (!from || !to) return webRefusal(400, "from and to are times in seconds since 1970");
  const bool imperial = queryValue(request, "units") == std::optional<std::string>("imperial");
  if (what == "parameters") {
    WebJson list = WebJson::array();
    for (const auto& p : _store.parametersOf(*car)) {
      list.push_back({{"name", p.name}, {"unit", shownUnits(p, imperial).unit}, {"points", p.points},
                      {"first", p.first}, {"last", p.last}});
    }
    return webJson(list);
  }
  if (what == "trips") {
    WebJson list = WebJson::array();
    for (const auto& trip : _store.tripsOf(*car, kTripPauseSeconds)) {
      list.push_back({{"start", trip.start}, {"end", trip.end}, {"replies", trip.replies}});
    }
    return webJson(list);
  }
  if (what == "series") {
    auto name = queryValue(request, "name");
    auto parameters = _store.parametersOf(*car);
    // A missing name matches nothing and ends in the 404 below, which is why *name can be read
    // afterwards. The entry found supplies the PID and item that shownUnits needs.
    auto parameter = std::find_if(parameters.begin(), parameters.end(),
                                  [&](const syncstore::Parameter& p) { return name && p.name == *name; });
    if (parameter == parameters.end()) return webRefusal(404, "the car has no values of that name");
    ShownUnits shown = shownUnits(*parameter, imperial);
    WebJson points = WebJson::array();
    // The limit applies in time order, so a longer stretch keeps its earliest points.
    for (const auto& point : _store.seriesOf(*car, *name, *from, *to, kMaxSeriesPoints)) {
      double value = shown.convert ? floatDigits(shown.convert(static_cast<float>(point.value))) : point.value;
      // Two numbers in braces make a JSON array, so a point is sent as [time, value].
      points.push_back({point.time, value});
    }
    return webJson({{"name", *name}, {"unit", shown.unit}, {"points", points}});
  }
  if (what == "trouble-codes") return webJson(troubleCodesJson(_store.codeRepliesOf(*car)));
  if (what == "export.csv") {
    // The export doesn't look at units: values and unit names go out as the store holds them.
    SyncReply reply = webReply(200, exportCsv(_store.exportRows(*car, *from, *to, kMaxExportRows)),
                               "text/csv; charset=utf-8");
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"drivanta-export.csv\"");
    return reply;
  }
  return webRefusal(404, "no such resource");
}
