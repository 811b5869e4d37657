// Plain HTTP requests and reply heads as the HTTPS client carries them.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Bytes.h"

struct HttpHeader {
  std::string name;
  std::string value;
};

// Header names compare without regard to case.
bool headerNamesEqual(const std::string& a, const std::string& b);

class HttpRequest {
 public:
  const std::string& url() const { return _url; }
  void setURL(std::string url) { _url = std::move(url); }
  const std::string& httpMethod() const { return _method; }
  void setHTTPMethod(std::string method) { _method = std::move(method); }
  const Bytes& httpBody() const { return _body; }
  void setHTTPBody(Bytes body) { _body = std::move(body); }

  const std::vector<HttpHeader>& allHTTPHeaderFields() const { return _headers; }
  std::optional<std::string> valueForHTTPHeaderField(const std::string& name) const;
  // Replaces the field of that name; none removes it.
  void setValueForHTTPHeaderField(const std::optional<std::string>& value, const std::string& name);

  // The most the whole exchange may take, redirects included; none: the client's
  // request deadline (ServerDeadlines).
  const std::optional<std::chrono::milliseconds>& timeoutInterval() const { return _timeoutInterval; }
  void setTimeoutInterval(std::optional<std::chrono::milliseconds> interval) { _timeoutInterval = interval; }

 private:
  std::string _url;
  std::optional<std::chrono::milliseconds> _timeoutInterval;
  std::string _method = "GET";
  std::vector<HttpHeader> _headers;
  Bytes _body;
};

class HttpReplyHead {
 public:
  HttpReplyHead(int statusCode, std::vector<HttpHeader> headers, std::string url)
      : _statusCode(statusCode), _headers(std::move(headers)), _url(std::move(url)) {}

  int statusCode() const { return _statusCode; }
  const std::vector<HttpHeader>& headers() const { return _headers; }
  // Fields by name as received; repeated fields joined with ", ".
  std::map<std::string, std::string> allHeaderFields() const;
  std::optional<std::string> valueForHeaderField(const std::string& name) const;
  // The content type without its parameters ("application/json; charset=utf-8" gives
  // "application/json"); empty when there is none.
  std::string MIMEType() const;
  // The Content-Length, or -1 when it is not given.
  std::int64_t expectedContentLength() const;
  const std::string& url() const { return _url; }

 private:
  int _statusCode;
  std::vector<HttpHeader> _headers;
  std::string _url;
};

// The URL without user information ("https://u:p@h/x" gives "https://h/x"), for logs.
std::string urlForLog(const std::string& url);
// True for an "https://" URL (scheme compared without regard to case).
bool isHttpsURL(const std::string& url);
