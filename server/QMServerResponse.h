// The server's answer: the reply head, whether it counts as an error, and the
// decoded JSON body.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Bytes.h"
#include "server/HttpMessage.h"

// 200–299: the only statuses that count as success.
bool isSuccessStatus(int status);

class QMServerResponseDelegate {
 public:
  virtual ~QMServerResponseDelegate() = default;
  virtual void responseIsReady() {}
};

class QMServerResponse : public std::enable_shared_from_this<QMServerResponse> {
 public:
  // error is set for a status outside 200–299.
  static std::shared_ptr<QMServerResponse> initWithHTTPResponse(std::optional<HttpReplyHead> head);

  // -1 without a reply head.
  int statusCode() const;
  std::optional<std::map<std::string, std::string>> allHeaderFields() const;
  const std::optional<HttpReplyHead>& httpResponse() const { return _httpResponse; }
  static std::string localizedStringForStatusCode(int statusCode);

  // Parses a JSON body on a thread of its own and tells the delegate on the main
  // thread; other bodies are ready at once. Returns the error flag.
  bool parseResponse(const OptionalBytes& body);
  // Parses in the calling thread. Returns the error flag.
  bool parseResponseSynchronous(const OptionalBytes& body);

  const std::optional<nlohmann::json>& jsonObject() const { return _jsonObject; }
  bool isError() const { return _error; }
  bool isPlural() const { return _plural; }
  std::weak_ptr<QMServerResponseDelegate> delegate() const { return _delegate; }
  void setDelegate(std::weak_ptr<QMServerResponseDelegate> delegate) { _delegate = std::move(delegate); }

 private:
  explicit QMServerResponse(std::optional<HttpReplyHead> head);
  bool hasJsonBody() const;
  void parseJson(const Bytes& body);
  void logReplyHead(const char* function, int line) const;
  void tellDelegate() const;

  std::optional<HttpReplyHead> _httpResponse;
  bool _error = false;
  bool _plural = false;
  std::optional<nlohmann::json> _jsonObject;
  std::weak_ptr<QMServerResponseDelegate> _delegate;
};
