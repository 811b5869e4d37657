#include "tests/support/HttpsTestServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// issuer == nullptr makes a self-signed certificate.
X509* makeCertificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* signer, const char* commonName, long serial) {
  X509* cert = X509_new();
  check(cert != nullptr, "new");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signingCert = issuer ? issuer : cert;
  addExtension(cert, signingCert, NID_subject_key_identifier, "hash");
  if (issuer == nullptr) {
    addExtension(cert, signingCert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, signingCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert, signingCert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, signingCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert, signingCert, NID_ext_key_usage, "serverAuth");
    addExtension(cert, signingCert, NID_authority_key_identifier, "keyid:always");
    addExtension(cert, signingCert, NID_subject_alt_name, "IP:127.0.0.1");
  }
  check(X509_sign(cert, signer, EVP_sha256()) > 0, "sign");
  return cert;
}

}  // namespace

struct TestCertificateAuthority::Keys {
  EVP_PKEY* caKey = nullptr;
  X509* caCert = nullptr;
  EVP_PKEY* serverKey = nullptr;
  X509* serverCert = nullptr;
  ~Keys() {
    X509_free(serverCert);
    EVP_PKEY_free(serverKey);
    X509_free(caCert);
    EVP_PKEY_free(caKey);
  }
};

TestCertificateAuthority::TestCertificateAuthority(const std::filesystem::path& folder)
    : _keys(std::make_unique<Keys>()), _caFile(folder / "test-ca.pem") {
  static std::atomic<long> serial{1};
  _keys->caKey = EVP_EC_gen("P-256");
  _keys->serverKey = EVP_EC_gen("P-256");
  check(_keys->caKey && _keys->serverKey, "key");
  _keys->caCert = makeCertificate(_keys->caKey, nullptr, _keys->caKey, "Drivanta Test CA", serial++);
  _keys->serverCert = makeCertificate(_keys->serverKey, _keys->caCert, _keys->caKey, "127.0.0.1", serial++);
  FILE* out = std::fopen(_caFile.c_str(), "w");
  check(out != nullptr, "ca file");
  bool written = PEM_write_X509(out, _keys->caCert) == 1;
  check(std::fclose(out) == 0 && written, "ca file write");
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return value;
    }
  }
  return std::nullopt;
}

struct HttpsTestServer::Impl {
  httplib::SSLServer server;
  explicit Impl(TestCertificateAuthority& authority)
      : server(authority._keys->serverCert, authority._keys->serverKey) {}
};

namespace {
void dropConnection(const httplib::Request& request) {
  int fd = SSL_get_fd(request.ssl);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}
}  // namespace

HttpsTestServer::HttpsTestServer() : HttpsTestServer(nullptr) {}

std::unique_ptr<HttpsTestServer> HttpsTestServer::withAuthorityOf(const HttpsTestServer& other) {
  return std::unique_ptr<HttpsTestServer>(new HttpsTestServer(other._authority));
}

HttpsTestServer::HttpsTestServer(std::shared_ptr<TestCertificateAuthority> authority) : _authority(std::move(authority)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "drivanta-https-XXXXXX").string();
  check(::mkdtemp(pattern.data()) != nullptr, "folder");
  _folder = pattern;
  if (!_authority) _authority = std::make_shared<TestCertificateAuthority>(_folder);
  _impl = std::make_unique<Impl>(*_authority);
  check(_impl->server.is_valid(), "server");

  auto handle = [this](const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader* reader) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.target = request.target;
    for (const auto& [name, value] : request.headers) {
      // httplib adds these itself; they were not sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      recorded.headers.emplace_back(name, value);
    }
    ScriptedReply reply = nextReply(recorded);
    bool drop = false;
    if (reader) {
      (*reader)([&](const char* data, std::size_t length) {
        recorded.body.append(data, length);
        drop = reply.dropAfterBodyBytes && recorded.body.size() >= *reply.dropAfterBodyBytes;
        return !drop;
      });
    } else {
      recorded.body = request.body;
    }
    drop = drop || (reply.dropAfterBodyBytes && recorded.body.size() >= *reply.dropAfterBodyBytes);
    record(recorded);
    pause(reply.delay);
    if (drop) {
      dropConnection(request);
      return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.trickleInterval) {
      response.set_content_provider(
          reply.body.size(), reply.contentType.empty() ? "application/octet-stream" : reply.contentType.c_str(),
          [this, body = reply.body, interval = *reply.trickleInterval](std::size_t offset, std::size_t,
                                                                       httplib::DataSink& sink) {
            pause(interval);
            return !stopping() && sink.write(body.data() + offset, 1);
          });
      return;
    }
    if (!reply.body.empty() || !reply.contentType.empty()) response.set_content(reply.body, reply.contentType.c_str());
    if (reply.contentType.empty()) response.headers.erase("Content-Type");
  };
  auto& server = _impl->server;
  server.set_tcp_nodelay(true);  // no delayed-ACK stalls between head and body
  const char* everything = ".*";
  server.Get(everything, [handle](const httplib::Request& q, httplib::Response& r) { handle(q, r, nullptr); });
  server.Post(everything, [handle](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& c) {
    handle(q, r, &c);
  });
  server.Put(everything, [handle](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& c) {
    handle(q, r, &c);
  });
  server.Delete(everything, [handle](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& c) {
    handle(q, r, &c);
  });
  _port = server.bind_to_any_port("127.0.0.1");
  check(_port > 0, "bind");
  _listener = std::thread([this] { _impl->server.listen_after_bind(); });
  while (!_impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  if (const char* old = std::getenv("SSL_CERT_FILE")) {
    _hadCertFile = true;
    _oldCertFile = old;
  }
  ::setenv("SSL_CERT_FILE", caFile().c_str(), 1);
}

HttpsTestServer::~HttpsTestServer() {
  {
    std::lock_guard<std::mutex> hold(_lock);
    _stopping = true;
  }
  _stopped.notify_all();
  _impl->server.stop();
  if (_listener.joinable()) _listener.join();
  if (_hadCertFile) ::setenv("SSL_CERT_FILE", _oldCertFile.c_str(), 1);
  else ::unsetenv("SSL_CERT_FILE");
  _impl.reset();
  _authority.reset();
  std::error_code ignored;
  std::filesystem::remove_all(_folder, ignored);
}

std::string HttpsTestServer::baseURL() const { return "https://127.0.0.1:" + std::to_string(_port) + "/api"; }

void HttpsTestServer::enqueue(ScriptedReply reply) {
  std::lock_guard<std::mutex> hold(_lock);
  _queue.push_back(std::move(reply));
}

void HttpsTestServer::setScript(Script script) {
  std::lock_guard<std::mutex> hold(_lock);
  _script = std::move(script);
}

std::vector<RecordedRequest> HttpsTestServer::requests() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _requests;
}

std::size_t HttpsTestServer::requestCount() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _requests.size();
}

ScriptedReply HttpsTestServer::nextReply(const RecordedRequest& head) {
  Script script;
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (!_queue.empty()) {
      ScriptedReply reply = std::move(_queue.front());
      _queue.pop_front();
      return reply;
    }
    script = _script;
  }
  return script ? script(head) : ScriptedReply::json(200, "{}");
}

void HttpsTestServer::setKeepsBodies(bool keep) {
  std::lock_guard<std::mutex> hold(_lock);
  _keepsBodies = keep;
}

void HttpsTestServer::record(RecordedRequest request) {
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (!_keepsBodies) std::string().swap(request.body);
    _requests.push_back(std::move(request));
  }
  _arrived.notify_all();
}

bool HttpsTestServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> hold(_lock);
  return _arrived.wait_for(hold, timeout, [&] { return _requests.size() >= count; });
}

bool HttpsTestServer::stopping() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _stopping;
}

void HttpsTestServer::pause(std::chrono::milliseconds delay) {
  std::unique_lock<std::mutex> hold(_lock);
  _stopped.wait_for(hold, delay, [this] { return _stopping; });
}

int HttpsTestServer::closedPort() {
  // Bind an ephemeral port and close it again: nothing listens there afterwards.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}
