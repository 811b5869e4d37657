#include "server/HttpsClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "server/ServerAddress.h"
#include "server/ServerDeadlines.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRedirects = 10;

void initializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

PlatformError clientError(int code, const std::string& description) {
  return PlatformError{code, kHttpsClientErrorDomain, description};
}

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// scheme://authority, lower-cased, for telling whether a redirect leaves the origin.
std::string originOf(const std::string& url) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return {};
  auto end = url.find_first_of("/?#", schemeEnd + 3);
  std::string origin = urlForLog(url.substr(0, end));
  for (auto& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return origin;
}

// What one send of one request collects from libcurl's callbacks.
struct Attempt {
  HttpExchangeObserver* observer = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  std::string url;
  milliseconds connectLimit{0};
  milliseconds totalLimit{0};  // what is left of the exchange's deadline
  int status = 0;
  std::vector<HttpHeader> headers;
  bool redirect = false;
  bool bodyTooLarge = false;
  std::size_t bodyBytes = 0;
  OptionalText serverCAFile;  // trusted besides the system's certificates
};

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* context) {
  auto& attempt = *static_cast<Attempt*>(context);
  std::size_t length = size * count;
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new reply head: interim (1xx) and redirect heads are replaced by the next one.
    attempt.headers.clear();
    attempt.redirect = false;
    auto blank = line.find(' ');
    attempt.status = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
  } else if (line.empty()) {
    if (attempt.status >= 100 && attempt.status < 200) return length;
    HttpReplyHead head(attempt.status, attempt.headers, attempt.url);
    if (isRedirectStatus(attempt.status) && head.valueForHeaderField("Location")) {
      attempt.redirect = true;
    } else {
      attempt.observer->didReceiveResponse(head);
    }
  } else {
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      auto valueBegin = line.find_first_not_of(" \t", colon + 1);
      attempt.headers.push_back(
          {line.substr(0, colon), valueBegin == std::string::npos ? std::string() : line.substr(valueBegin)});
    }
  }
  return length;
}

std::size_t onBodyData(char* data, std::size_t size, std::size_t count, void* context) {
  auto& attempt = *static_cast<Attempt*>(context);
  std::size_t length = size * count;
  if (attempt.cancelled->load()) return 0;
  if (attempt.redirect) return length;  // the body of a redirect is not wanted
  attempt.bodyBytes += length;
  if (attempt.bodyBytes > kMaxReplyBodyBytes) {
    attempt.bodyTooLarge = true;
    return 0;
  }
  attempt.observer->didReceiveData(reinterpret_cast<const std::uint8_t*>(data), length);
  return length;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Attempt*>(context)->cancelled->load() ? 1 : 0;
}

// At least 1: 0 would mean "no limit" to libcurl.
long curlMilliseconds(milliseconds limit) { return static_cast<long>(std::max<milliseconds::rep>(limit.count(), 1)); }

// Adds the configured server certificate file to the trust store libcurl has loaded
// (the system's, or SSL_CERT_FILE's): trusted in addition, never instead.
CURLcode addServerCAFile(CURL*, void* sslContext, void* file) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  const char* path = static_cast<const std::string*>(file)->c_str();
  if (!store || X509_STORE_load_file(store, path) != 1) {
    LOG_ERROR("The server certificate file %s cannot be read as PEM certificates", path);
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

struct CurlHandle {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }
};

// One send without following redirects. Returns the transport error, if any.
std::optional<PlatformError> sendOnce(const HttpRequest& request, Attempt& attempt, std::string& redirectURL) {
  CurlHandle curl;
  if (!curl.handle) return clientError(CURLE_FAILED_INIT, "the HTTPS client could not be set up");
  CURL* h = curl.handle;
  char errorText[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(h, CURLOPT_URL, request.url().c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Debian's libcurl does not read SSL_CERT_FILE itself.
  const char* trustStore = std::getenv("SSL_CERT_FILE");
  if (trustStore && *trustStore) curl_easy_setopt(h, CURLOPT_CAINFO, trustStore);
  if (attempt.serverCAFile) {
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, addServerCAFile);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &*attempt.serverCAFile);
  }
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, curlMilliseconds(attempt.connectLimit));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, curlMilliseconds(attempt.totalLimit));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &attempt);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBodyData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &attempt);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &attempt);

  const std::string& method = request.httpMethod();
  const Bytes& body = request.httpBody();
  if (method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || !body.empty()) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    }
  }
  bool hasContentType = false;
  for (const auto& header : request.allHTTPHeaderFields()) {
    hasContentType = hasContentType || headerNamesEqual(header.name, "Content-Type");
    curl.headers = curl_slist_append(curl.headers, (header.name + ": " + header.value).c_str());
  }
  // No "Expect: 100-continue" round trip, and no form type that the request did not ask for.
  curl.headers = curl_slist_append(curl.headers, "Expect:");
  if (!hasContentType) curl.headers = curl_slist_append(curl.headers, "Content-Type:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl.headers);

  CURLcode result = curl_easy_perform(h);
  if (attempt.cancelled->load()) return clientError(kHttpsErrorCancelled, "the request was cancelled");
  if (attempt.bodyTooLarge) return clientError(kHttpsErrorReplyTooLarge, "the server's reply is too large");
  if (result != CURLE_OK) {
    std::string description = *errorText ? errorText : curl_easy_strerror(result);
    return PlatformError{static_cast<int>(result), "libcurl", description};
  }
  if (attempt.redirect) {
    char* location = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
    redirectURL = location ? location : "";
  }
  return std::nullopt;
}

// The request that a redirect asks for: like a browser, 303 (and 301/302 after a
// POST) becomes a GET without body. Only called within the origin or for requests
// that carry neither body nor credentials.
HttpRequest redirectedRequest(const HttpRequest& request, int status, const std::string& location) {
  HttpRequest next = request;
  next.setURL(location);
  bool becomesGet = status == 303 || ((status == 301 || status == 302) && request.httpMethod() == "POST");
  if (becomesGet) {
    next.setHTTPMethod("GET");
    next.setHTTPBody({});
    next.setValueForHTTPHeaderField(std::nullopt, "Content-Type");
  }
  return next;
}

// A body or credentials are for the server they were meant for only.
bool carriesBodyOrCredentials(const HttpRequest& request) {
  return !request.httpBody().empty() || request.valueForHTTPHeaderField("Authorization").has_value() ||
         urlForLog(request.url()) != request.url();
}

std::optional<PlatformError> refusedRedirect(const std::string& location) {
  std::string target = originOf(location);
  LOG_ERROR("Refusing to follow a redirect to another server: %s", target.c_str());
  return clientError(kHttpsErrorCrossOriginRedirect,
                     "refusing to send the request's data or credentials to another server: " + target);
}

PlatformError timedOut() {
  return PlatformError{static_cast<int>(CURLE_OPERATION_TIMEDOUT), "libcurl", "the server did not answer in time"};
}

std::optional<PlatformError> refusedScheme(const std::string& url) {
  std::string safeURL = urlForLog(url);
  LOG_ERROR("Refusing to send a request to a URL that is not https: %s", safeURL.c_str());
  return clientError(kHttpsErrorNotHttps, "refusing to send a request to a URL that is not https: " + safeURL);
}

}  // namespace

std::optional<PlatformError> performHttpsExchange(const HttpRequest& request, HttpExchangeObserver& observer,
                                                  const std::atomic<bool>& cancelled) {
  initializeCurlOnce();
  ServerDeadlines deadlines = serverDeadlines();
  const auto deadline = Clock::now() + request.timeoutInterval().value_or(deadlines.request);
  HttpRequest current = request;
  for (int redirects = 0;; ++redirects) {
    if (!isHttpsURL(current.url())) return refusedScheme(current.url());
    if (cancelled.load()) return clientError(kHttpsErrorCancelled, "the request was cancelled");
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds(0)) return timedOut();
    observer.willSendRequest(current);
    Attempt attempt;
    attempt.observer = &observer;
    attempt.cancelled = &cancelled;
    attempt.url = current.url();
    attempt.connectLimit = std::min(deadlines.connect, left);
    attempt.totalLimit = left;
    attempt.serverCAFile = serveraddress::configuredServerCAFile();
    std::string location;
    if (auto error = sendOnce(current, attempt, location)) return error;
    if (!attempt.redirect) return std::nullopt;
    if (redirects >= kMaxRedirects) return clientError(kHttpsErrorTooManyRedirects, "too many redirects");
    if (location.empty()) return clientError(kHttpsErrorTooManyRedirects, "a redirect without a usable location");
    if (!isHttpsURL(location)) return refusedScheme(location);
    if (originOf(location) != originOf(current.url()) && carriesBodyOrCredentials(current)) {
      return refusedRedirect(location);
    }
    current = redirectedRequest(current, attempt.status, location);
  }
}

namespace {
class CollectingObserver : public HttpExchangeObserver {
 public:
  explicit CollectingObserver(HttpsReply& reply) : _reply(reply) {}
  void didReceiveResponse(const HttpReplyHead& head) override { _reply.head = head; }
  void didReceiveData(const std::uint8_t* data, std::size_t length) override {
    _reply.body.insert(_reply.body.end(), data, data + length);
  }

 private:
  HttpsReply& _reply;
};
}  // namespace

HttpsReply sendHttpsRequest(const HttpRequest& request, const std::atomic<bool>* cancelled) {
  HttpsReply reply;
  CollectingObserver observer(reply);
  static const std::atomic<bool> never{false};
  reply.error = performHttpsExchange(request, observer, cancelled ? *cancelled : never);
  if (reply.error) {
    reply.head.reset();
    reply.body.clear();
  }
  return reply;
}
