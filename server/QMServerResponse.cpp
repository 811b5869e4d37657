#include "server/QMServerResponse.h"

#include <thread>

#include "platform/BoundedJson.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "server/HttpsClient.h"
#include "server/ThreadPriority.h"

namespace {
constexpr double kParsePriority = 0.2;

bool isClientError(int status) { return status >= 400 && status <= 499; }
}  // namespace

bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

QMServerResponse::QMServerResponse(std::optional<HttpReplyHead> head) : _httpResponse(std::move(head)) {
  _error = !isSuccessStatus(statusCode());
}

std::shared_ptr<QMServerResponse> QMServerResponse::initWithHTTPResponse(std::optional<HttpReplyHead> head) {
  return std::shared_ptr<QMServerResponse>(new QMServerResponse(std::move(head)));
}

int QMServerResponse::statusCode() const { return _httpResponse ? _httpResponse->statusCode() : -1; }

std::optional<std::map<std::string, std::string>> QMServerResponse::allHeaderFields() const {
  if (!_httpResponse) return std::nullopt;
  return _httpResponse->allHeaderFields();
}

std::string QMServerResponse::localizedStringForStatusCode(int statusCode) {
  static const std::map<int, const char*> phrases = {
      {200, "no error"},          {201, "created"},           {202, "accepted"},
      {204, "no content"},        {301, "moved permanently"}, {302, "found"},
      {303, "see other"},         {304, "not modified"},      {307, "temporarily redirected"},
      {308, "permanently redirected"}, {400, "bad request"},  {401, "unauthorized"},
      {403, "forbidden"},         {404, "not found"},         {405, "method not allowed"},
      {408, "request timed out"}, {409, "conflict"},          {413, "request too large"},
      {415, "unsupported media type"}, {429, "too many requests"}, {500, "internal server error"},
      {501, "unimplemented"},     {502, "bad gateway"},       {503, "service unavailable"},
      {504, "gateway timed out"},
  };
  auto found = phrases.find(statusCode);
  if (found != phrases.end()) return found->second;
  if (statusCode >= 100 && statusCode < 200) return "informational";
  if (statusCode >= 200 && statusCode < 300) return "success";
  if (statusCode >= 300 && statusCode < 400) return "redirected";
  if (statusCode >= 400 && statusCode < 500) return "client error";
  return "server error";
}

bool QMServerResponse::hasJsonBody() const { return _httpResponse && _httpResponse->MIMEType() == "application/json"; }

void QMServerResponse::parseJson(const Bytes& body) {
  std::string refusal;
  auto value = parseBoundedJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                                JsonBounds{kMaxReplyBodyBytes}, refusal);
  if (!value) {
    LOG_ERROR("The server's reply is refused: %s", refusal.c_str());
    _jsonObject.reset();
    _plural = false;
    return;
  }
  _plural = value->is_array();
  _jsonObject = std::move(*value);
}

void QMServerResponse::logReplyHead(const char* function, int line) const {
  std::string url = urlForLog(_httpResponse->url());
  diagnosticlog::write(LogLevel::Debug, function, line, "** URL=%s ** statusCode=%d ** MIMEType=%s ** contentLength=%d",
                       url.c_str(), statusCode(), _httpResponse->MIMEType().c_str(),
                       static_cast<int>(_httpResponse->expectedContentLength()));
}

void QMServerResponse::tellDelegate() const {
  if (auto delegate = _delegate.lock()) delegate->responseIsReady();
}

bool QMServerResponse::parseResponse(const OptionalBytes& body) {
  if (!body || !_httpResponse) {
    LOG_ERROR("%s", "httpBody is nil OR _httpResponse is nil");
    return false;
  }
  logReplyHead(__PRETTY_FUNCTION__, __LINE__);
  int status = statusCode();
  if (isSuccessStatus(status) || isClientError(status)) {
    if (hasJsonBody()) {
      std::thread([self = shared_from_this(), bytes = *body] {
        setCurrentThreadPriority(kParsePriority);
        self->parseJson(bytes);
        mainRunLoop().post([self] { self->tellDelegate(); });
      }).detach();
    } else {
      tellDelegate();
    }
  } else {
    LOG_ERROR("Invalid Status Code ** Status Code=%d", status);
    _error = true;
    tellDelegate();
  }
  return _error;
}

bool QMServerResponse::parseResponseSynchronous(const OptionalBytes& body) {
  if (!body || !_httpResponse) {
    LOG_ERROR("%s", "httpBody is nil OR _httpResponse is nil");
    return false;
  }
  logReplyHead(__PRETTY_FUNCTION__, __LINE__);
  int status = statusCode();
  if (!isSuccessStatus(status) && !isClientError(status)) {
    LOG_ERROR("Unknown Status Code ** Status Code=%d", status);
  } else if (hasJsonBody()) {
    parseJson(*body);
  }
  return _error;
}
