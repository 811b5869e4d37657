// A real TLS server on 127.0.0.1 for the tests of the server client: certificates
// made at start from a throwaway CA, replies scripted per test, every request
// recorded (method, target, headers, body).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::string> header(const std::string& name) const;  // name without regard to case
};

struct ScriptedReply {
  int status = 200;
  std::string contentType = "application/json";  // empty: no Content-Type
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Location and the like
  std::chrono::milliseconds delay{0};                       // before the reply is sent
  // Close the connection without a reply once this many body bytes have arrived
  // (0: right after the head).
  std::optional<std::size_t> dropAfterBodyBytes;
  // Send the body one byte at a time, this long apart (a server that trickles).
  std::optional<std::chrono::milliseconds> trickleInterval;

  static ScriptedReply json(int status, std::string body) { return make(status, "application/json", std::move(body)); }
  static ScriptedReply empty(int status) { return make(status, "", ""); }
  static ScriptedReply make(int status, std::string contentType, std::string body) {
    ScriptedReply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
  }
};

// A CA and the files of a server certificate for 127.0.0.1 that it signed.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::filesystem::path& folder);
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;
  const std::filesystem::path& caFile() const { return _caFile; }

 private:
  friend class HttpsTestServer;
  struct Keys;
  std::unique_ptr<Keys> _keys;
  std::filesystem::path _caFile;
};

class HttpsTestServer {
 public:
  using Script = std::function<ScriptedReply(const RecordedRequest& head)>;

  // Listens on 127.0.0.1 at an ephemeral port and points SSL_CERT_FILE at its CA
  // (the old value comes back when the server goes).
  HttpsTestServer();
  // A second server whose certificate comes from other's CA, so that one trust store
  // covers both (a redirect from one server to another). other must outlive it.
  static std::unique_ptr<HttpsTestServer> withAuthorityOf(const HttpsTestServer& other);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  int port() const { return _port; }
  // "https://127.0.0.1:PORT/api"
  std::string baseURL() const;
  const std::filesystem::path& caFile() const { return _authority->caFile(); }
  const std::filesystem::path& folder() const { return _folder; }

  // Replies come from the queue first, then from the script (default: 200 "{}").
  void enqueue(ScriptedReply reply);
  void setScript(Script script);
  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // Benchmarks: record requests without their bodies, so the server's memory stays flat.
  void setKeepsBodies(bool keep);
  // Waits (without running the main loop) until that many requests have arrived.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // A loopback port with nothing listening: "no network".
  static int closedPort();

 private:
  struct Impl;
  explicit HttpsTestServer(std::shared_ptr<TestCertificateAuthority> authority);
  ScriptedReply nextReply(const RecordedRequest& head);
  void record(RecordedRequest request);
  // Waits for the delay; returns early when the server stops.
  void pause(std::chrono::milliseconds delay);
  bool stopping() const;

  std::filesystem::path _folder;
  std::shared_ptr<TestCertificateAuthority> _authority;
  std::unique_ptr<Impl> _impl;
  std::thread _listener;
  int _port = 0;
  std::string _oldCertFile;
  bool _hadCertFile = false;

  mutable std::mutex _lock;
  std::condition_variable _stopped;
  mutable std::condition_variable _arrived;
  bool _stopping = false;
  bool _keepsBodies = true;
  std::deque<ScriptedReply> _queue;
  Script _script;
  std::vector<RecordedRequest> _requests;
};
