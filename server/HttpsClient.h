// The HTTPS client on libcurl: one exchange at a time, https only, peer and host
// verified, the trust store from SSL_CERT_FILE when it is set (and the settings'
// server certificate file in addition, serveraddress::configuredServerCAFile), redirects followed
// by hand so that each new request is reported, and nothing cached. Every exchange
// has a connect time-out and a total deadline (ServerDeadlines), and a request with
// a body or credentials never follows a redirect to another origin.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Bytes.h"
#include "platform/PlatformError.h"
#include "server/HttpMessage.h"

// Error domain of the client's own refusals (the transport's errors use "libcurl").
inline constexpr const char* kHttpsClientErrorDomain = "DrivantaHTTPSClient";
enum HttpsClientErrorCode {
  kHttpsErrorNotHttps = 1,
  kHttpsErrorTooManyRedirects = 2,
  kHttpsErrorReplyTooLarge = 3,
  kHttpsErrorCancelled = 4,
  kHttpsErrorCrossOriginRedirect = 5,
};

// A reply body larger than this ends the exchange with an error: replies come
// from the network and are held in memory whole.
inline constexpr std::size_t kMaxReplyBodyBytes = 16 * 1024 * 1024;

// Steps of one exchange, called in the exchange's own thread.
class HttpExchangeObserver {
 public:
  virtual ~HttpExchangeObserver() = default;
  // Before the first send and before each redirected send.
  virtual void willSendRequest(const HttpRequest& /*request*/) {}
  // The final reply head (not those of redirects or interim replies).
  virtual void didReceiveResponse(const HttpReplyHead& /*head*/) {}
  virtual void didReceiveData(const std::uint8_t* /*data*/, std::size_t /*length*/) {}
};

// Runs the exchange in the calling thread. None when the whole reply arrived; the
// error otherwise. Once cancelled becomes true the exchange ends within about a
// second with kHttpsErrorCancelled; past its deadline it ends with libcurl's
// CURLE_OPERATION_TIMEDOUT.
std::optional<PlatformError> performHttpsExchange(const HttpRequest& request, HttpExchangeObserver& observer,
                                                  const std::atomic<bool>& cancelled);

// The blocking form: the reply head and the whole body, or the error.
struct HttpsReply {
  std::optional<HttpReplyHead> head;
  Bytes body;
  std::optional<PlatformError> error;
};
HttpsReply sendHttpsRequest(const HttpRequest& request, const std::atomic<bool>* cancelled = nullptr);
