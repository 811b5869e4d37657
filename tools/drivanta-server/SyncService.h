// The sync server's REST interface, apart from HTTP itself: one request in (method,
// path, the Authorization header, body, client address), one reply out (status and
// JSON body). The HTTP layer in front of it only carries bytes, so another one can
// take its place.
//
//   POST /v2/accounts/               [{"username","password","emailAddress"}]  201, 409 name taken
//   GET  /v2/cars/                   {"cars":{"car":[{car_id,name,year,make,model}...]}}
//   POST /v2/cars/                   [{car_id,name,year,make,model}...]         201
//   POST /v2/cars/ID/responses/      an upload file as the client writes it    201, 200 when already stored
//   GET  /health                     {"status":"ok"}
//
// Each path may start with "/api" (the client's base URL ends in it) and may leave out
// its last "/". Refusals carry {"error": "..."}: 400 bad input, 401 credentials, 403
// sign-up closed, 404 unknown path or car, 405 method, 409 name or car id taken,
// 413 too large, 429 too many failures from the address; 5xx only for the server's own faults.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tools/drivanta-server/RateLimiter.h"
#include "tools/drivanta-server/SyncStore.h"

struct SyncRequest {
  std::string method;
  std::string path;  // without the query
  std::optional<std::string> authorization;
  std::string_view body;
  std::string peer;  // the client's address
  std::optional<std::string> cookie;                          // the Cookie header
  std::vector<std::pair<std::string, std::string>> query;     // decoded
  std::optional<std::string> contentType;
};

struct SyncReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType = "application/json";
};

struct SyncPolicy {
  bool signupOpen = true;
  std::size_t maxJsonBytes = 1u << 20;     // account and car requests
  std::size_t maxUploadBytes = 16u << 20;  // one upload file
};

// Bounds on what one client may send, which the HTTP layer applies as well.
inline constexpr std::size_t kMaxCarsPerRequest = 1000;

class SyncService {
 public:
  SyncService(syncstore::SyncStore& store, SyncPolicy policy);
  // Never throws: a fault of the store gives a 500 reply, its reason in serverFault.
  SyncReply handle(const SyncRequest& request, std::string& serverFault);
  const SyncPolicy& policy() const { return _policy; }
  // The user with this name and password, or the refusal (401, or 429 while the
  // address is held off after failed attempts); none as the name fails like a wrong one.
  std::variant<std::int64_t, SyncReply> login(const std::optional<std::string>& name, const std::string& password,
                                              const std::string& peer);

 private:
  SyncReply route(const SyncRequest& request);
  SyncReply createAccount(const SyncRequest& request);
  SyncReply listCars(std::int64_t user);
  SyncReply createCars(std::int64_t user, const SyncRequest& request);
  SyncReply storeUpload(std::int64_t user, const std::string& carID, const SyncRequest& request);
  SyncReply health();
  // The user the request's credentials name, or the refusal.
  std::variant<std::int64_t, SyncReply> authenticate(const SyncRequest& request);
  std::optional<std::int64_t> cachedLogin(const std::string& key);
  void rememberLogin(const std::string& key, std::int64_t user);

  syncstore::SyncStore& _store;
  const SyncPolicy _policy;
  RateLimiter _failedLogins;
  RateLimiter _signups;
  // Credentials checked lately, by a keyed hash of the header, so that every request
  // does not pay for a password hash; kept a few minutes.
  std::mutex _cacheLock;
  std::unordered_map<std::string, std::pair<std::int64_t, std::chrono::steady_clock::time_point>> _logins;
  std::string _cacheKey;
};
