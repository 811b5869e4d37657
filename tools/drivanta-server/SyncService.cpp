#include "tools/drivanta-server/SyncService.h"

#include <sodium.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "platform/BoundedJson.h"
#include "platform/VisibleText.h"
#include "sensors/SensorJson.h"
#include "storage/UploadFile.h"
#include "tools/drivanta-server/Digest.h"
#include "tools/drivanta-server/PasswordHash.h"

namespace {

using Json = nlohmann::json;
using ReplyJson = nlohmann::ordered_json;  // members in the order the client writes them
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxEmailBytes = 254;
constexpr std::size_t kMaxCarIDBytes = 128;
constexpr std::size_t kMaxCarTextBytes = 256;
constexpr std::size_t kAccountAndCarJsonDepth = 4;
constexpr auto kLoginCacheTime = std::chrono::minutes(5);
constexpr std::size_t kMaxCachedLogins = 10000;

SyncReply jsonReply(int status, const ReplyJson& body) { return {status, body.dump(), {}, "application/json"}; }
SyncReply refusal(int status, const std::string& why) { return jsonReply(status, ReplyJson{{"error", why}}); }

SyncReply tooManyAttempts(std::chrono::seconds wait) {
  SyncReply reply = refusal(429, "too many failed attempts from this address; try again later");
  reply.headers.emplace_back("Retry-After", std::to_string(wait.count()));
  return reply;
}

SyncReply unauthorized(const std::string& why) {
  SyncReply reply = refusal(401, why);
  reply.headers.emplace_back("WWW-Authenticate", "Basic realm=\"drivanta\", charset=\"UTF-8\"");
  return reply;
}

bool hasControlCharacter(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// UTF-8 text of at most maxBytes with no control characters.
bool isCleanText(const std::string& text, std::size_t maxBytes) {
  return text.size() <= maxBytes && isValidUtf8(text) && !hasControlCharacter(text);
}

// A string member, absent as empty; none when present but not clean text.
std::optional<std::string> textMember(const Json& object, const char* name, std::size_t maxBytes) {
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return std::string();
  if (!found->is_string()) return std::nullopt;
  auto text = found->get<std::string>();
  if (!isCleanText(text, maxBytes)) return std::nullopt;
  return text;
}

std::optional<Json> boundedJson(std::string_view body, std::size_t maxBytes, std::string& why) {
  return parseBoundedJson(body, JsonBounds{maxBytes, kAccountAndCarJsonDepth}, why);
}

std::string keyedHash(const std::string& key, const std::string& text) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string randomKey() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::string key(crypto_generichash_KEYBYTES, '\0');
  randombytes_buf(key.data(), key.size());
  return key;
}

// "Basic base64(user:password)" → user and password.
std::optional<std::pair<std::string, std::string>> basicCredentials(const std::string& header) {
  static const std::regex basic("[Bb][Aa][Ss][Ii][Cc] +([A-Za-z0-9+/=]+) *");
  std::smatch match;
  if (!std::regex_match(header, match, basic)) return std::nullopt;
  auto decoded = dataFromBase64String(match[1].str());
  if (!decoded) return std::nullopt;
  std::string text(decoded->begin(), decoded->end());
  auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::pair{text.substr(0, colon), text.substr(colon + 1)};
}

std::string textOr(const nlohmann::ordered_json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// The values of a service 01 reply as the clients decode them (metric units).
std::vector<syncstore::Measurement> measurementsOf(const UploadedReply& uploaded) {
  std::vector<syncstore::Measurement> values;
  if (uploaded.service != 1 || !uploaded.data) return values;
  ScanToolResponse reply;
  reply.setMode(uploaded.service ^ 0x40);
  reply.setPid(uploaded.pid);
  reply.setData(uploaded.data);
  for (const auto& measurement : measurementsJson(reply, true)) {
    const auto& value = measurement["value"];
    values.push_back({textOr(measurement["name"]),
                      value.is_number() ? std::optional<double>(value.get<double>()) : std::nullopt,
                      textOr(measurement["text"]), textOr(measurement["unit"])});
  }
  return values;
}

struct RoutedPath {
  enum class Kind { Accounts, Cars, CarResponses, Health, Unknown } kind = Kind::Unknown;
  std::string carID;
};

RoutedPath routedPath(const std::string& path) {
  static const std::regex accounts("(?:/api)?/v2/accounts/?");
  static const std::regex cars("(?:/api)?/v2/cars/?");
  static const std::regex responses("(?:/api)?/v2/cars/([^/]+)/responses/?");
  static const std::regex health("(?:/api)?/health/?");
  std::smatch match;
  if (std::regex_match(path, accounts)) return {RoutedPath::Kind::Accounts, {}};
  if (std::regex_match(path, cars)) return {RoutedPath::Kind::Cars, {}};
  if (std::regex_match(path, match, responses)) return {RoutedPath::Kind::CarResponses, match[1].str()};
  if (std::regex_match(path, health)) return {RoutedPath::Kind::Health, {}};
  return {};
}

}  // namespace

SyncService::SyncService(syncstore::SyncStore& store, SyncPolicy policy)
    : _store(store),
      _policy(policy),
      _failedLogins(5, std::chrono::seconds(60)),
      _signups(20, std::chrono::seconds(3600)),
      _cacheKey(randomKey()) {}

SyncReply SyncService::handle(const SyncRequest& request, std::string& serverFault) {
  try {
    return route(request);
  } catch (const std::exception& error) {
    serverFault = error.what();
    return refusal(500, "the server could not complete the request");
  }
}

SyncReply SyncService::route(const SyncRequest& request) {
  RoutedPath path = routedPath(request.path);
  const std::string& method = request.method;
  auto notAllowed = [] { return refusal(405, "method not allowed here"); };
  switch (path.kind) {
    case RoutedPath::Kind::Health:
      return method == "GET" ? health() : notAllowed();
    case RoutedPath::Kind::Accounts:
      return method == "POST" ? createAccount(request) : notAllowed();
    case RoutedPath::Kind::Cars:
    case RoutedPath::Kind::CarResponses: {
      if (method != "GET" && method != "POST") return notAllowed();
      if (path.kind == RoutedPath::Kind::CarResponses && method != "POST") return notAllowed();
      auto user = authenticate(request);
      if (auto* refused = std::get_if<SyncReply>(&user)) return *refused;
      std::int64_t id = std::get<std::int64_t>(user);
      if (path.kind == RoutedPath::Kind::CarResponses) return storeUpload(id, path.carID, request);
      return method == "GET" ? listCars(id) : createCars(id, request);
    }
    case RoutedPath::Kind::Unknown:
      break;
  }
  return refusal(404, "no such resource");
}

SyncReply SyncService::health() {
  if (!_store.isHealthy()) return refusal(503, "the database does not answer");
  return jsonReply(200, ReplyJson{{"status", "ok"}});
}

SyncReply SyncService::createAccount(const SyncRequest& request) {
  if (!_policy.signupOpen) return refusal(403, "account creation is closed on this server");
  if (auto wait = _signups.waitFor(request.peer); wait.count() > 0) return tooManyAttempts(wait);
  _signups.record(request.peer);  // every attempt counts
  if (request.body.size() > _policy.maxJsonBytes) return refusal(413, "the request is too large");
  std::string why;
  auto body = boundedJson(request.body, _policy.maxJsonBytes, why);
  if (!body) return refusal(400, "the account is not JSON: " + why);
  if (!body->is_array() || body->size() != 1 || !(*body)[0].is_object()) {
    return refusal(400, "the body must be a list of one account object");
  }
  const Json& account = (*body)[0];
  auto name = textMember(account, "username", kMaxNameBytes);
  auto password = textMember(account, "password", kMaxPasswordBytes);
  auto email = textMember(account, "emailAddress", kMaxEmailBytes);
  if (!name || name->empty() || name->find(':') != std::string::npos) {
    return refusal(400, "the user name must be 1 to 64 bytes of text without control characters or \":\"");
  }
  if (!password || password->empty()) return refusal(400, "the password must be 1 to 1024 bytes of text");
  if (!email) return refusal(400, "the e-mail address must be at most 254 bytes of text");
  if (_store.userNamed(*name)) return refusal(409, "user name already in use");
  auto hash = passwordhash::hash(*password);
  if (!hash) throw std::runtime_error("the password could not be hashed");
  if (!_store.addUser(*name, *hash, *email)) return refusal(409, "user name already in use");
  return jsonReply(201, ReplyJson{{"username", *name}});
}

std::optional<std::int64_t> SyncService::cachedLogin(const std::string& key) {
  std::lock_guard<std::mutex> hold(_cacheLock);
  auto found = _logins.find(key);
  if (found == _logins.end()) return std::nullopt;
  if (Clock::now() - found->second.second > kLoginCacheTime) {
    _logins.erase(found);
    return std::nullopt;
  }
  return found->second.first;
}

void SyncService::rememberLogin(const std::string& key, std::int64_t user) {
  std::lock_guard<std::mutex> hold(_cacheLock);
  if (_logins.size() >= kMaxCachedLogins) _logins.clear();
  _logins[key] = {user, Clock::now()};
}

std::variant<std::int64_t, SyncReply> SyncService::authenticate(const SyncRequest& request) {
  if (!request.authorization) return unauthorized("this needs the account's user name and password");
  std::string key = keyedHash(_cacheKey, *request.authorization);
  if (auto user = cachedLogin(key)) return *user;
  auto credentials = basicCredentials(*request.authorization);
  auto user = credentials ? login(credentials->first, credentials->second, request.peer)
                          : login(std::nullopt, std::string(), request.peer);
  if (auto* id = std::get_if<std::int64_t>(&user)) rememberLogin(key, *id);
  return user;
}

std::variant<std::int64_t, SyncReply> SyncService::login(const std::optional<std::string>& name,
                                                         const std::string& password, const std::string& peer) {
  if (auto wait = _failedLogins.waitFor(peer); wait.count() > 0) return tooManyAttempts(wait);
  std::optional<syncstore::User> user;
  if (name && password.size() <= kMaxPasswordBytes) user = _store.userNamed(*name);
  // An unknown name costs a hash too, so that timing does not tell which names exist.
  static const std::string unknownUserHash = passwordhash::hash("no such user").value_or("");
  bool verified = name && passwordhash::verify(user ? user->passwordHash : unknownUserHash, password) &&
                  user.has_value();
  if (!verified) {
    _failedLogins.record(peer);
    return unauthorized("wrong user name or password");
  }
  return user->id;
}

SyncReply SyncService::listCars(std::int64_t user) {
  ReplyJson list = ReplyJson::array();
  for (const auto& car : _store.carsOf(user)) {
    list.push_back({{"car_id", car.carID}, {"name", car.name}, {"year", car.year}, {"make", car.make}, {"model", car.model}});
  }
  return jsonReply(200, ReplyJson{{"cars", {{"car", list}}}});
}

SyncReply SyncService::createCars(std::int64_t user, const SyncRequest& request) {
  if (request.body.size() > _policy.maxJsonBytes) return refusal(413, "the request is too large");
  std::string why;
  auto body = boundedJson(request.body, _policy.maxJsonBytes, why);
  if (!body) return refusal(400, "the cars are not JSON: " + why);
  if (!body->is_array() || body->empty() || body->size() > kMaxCarsPerRequest) {
    return refusal(400, "the body must be a list of 1 to 1000 car objects");
  }
  std::vector<syncstore::Car> cars;
  for (const auto& object : *body) {
    if (!object.is_object()) return refusal(400, "the body must be a list of car objects");
    auto carID = textMember(object, "car_id", kMaxCarIDBytes);
    auto name = textMember(object, "name", kMaxCarTextBytes), year = textMember(object, "year", kMaxCarTextBytes);
    auto make = textMember(object, "make", kMaxCarTextBytes), model = textMember(object, "model", kMaxCarTextBytes);
    if (!carID || carID->empty() || carID->find('/') != std::string::npos) {
      return refusal(400, "each car needs a car_id of 1 to 128 bytes of text without \"/\"");
    }
    if (!name || !year || !make || !model) {
      return refusal(400, "a car's name, year, make and model must be texts of at most 256 bytes");
    }
    cars.push_back({*carID, *name, *year, *make, *model});
  }
  if (_store.addCars(user, cars) == syncstore::AddCarsResult::CarIDOfAnotherUser) {
    return refusal(409, "a car id of the list is already in use");
  }
  return jsonReply(201, ReplyJson::object());
}

SyncReply SyncService::storeUpload(std::int64_t user, const std::string& carID, const SyncRequest& request) {
  auto car = _store.carOfUser(user, carID);
  if (!car) return refusal(404, "no such car");
  if (request.body.size() > _policy.maxUploadBytes) return refusal(413, "the upload is too large");
  std::string why;
  auto replies = uploadFileReplies(request.body, why);
  if (!replies) return refusal(400, "not an upload file: " + why);
  std::vector<syncstore::Reply> rows;
  rows.reserve(replies->size());
  for (const auto& object : *replies) {
    // A reply out of range stays in the stored file but gets no row.
    auto reply = uploadedReplyOfObject(object);
    if (!reply) continue;
    rows.push_back({reply->timestamp, reply->service, reply->pid, reply->data, reply->latitude, reply->longitude,
                    measurementsOf(*reply)});
  }
  Bytes body(request.body.begin(), request.body.end());
  auto stored = _store.storeUpload(*car, digest::sha256Hex(request.body), body, rows);
  if (stored == syncstore::UploadResult::AlreadyStored) return jsonReply(200, ReplyJson{{"stored", "already"}});
  return jsonReply(201, ReplyJson{{"stored", "new"}, {"replies", rows.size()}});
}
