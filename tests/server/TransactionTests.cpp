// The asynchronous transaction's callback orders, the blocking form, and the
// transport's security rules, against the local HTTPS server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/SettingsManager.h"
#include "server/HttpsClient.h"
#include "platform/ActivityIndicator.h"
#include "server/QMServerTransaction.h"
#include "server/ServerDeadlines.h"
#include "tests/server/ServerTestFixture.h"

namespace {

using namespace std::chrono_literals;

// Writes each callback as one word; consecutive data chunks as one "data".
class RecordingDelegate : public QMServerTransactionDelegate {
 public:
  std::vector<std::string> steps;
  std::vector<std::string> sentURLs;
  std::shared_ptr<QMServerResponse> response;
  std::optional<PlatformError> error;
  std::int64_t expectedLength = -2;
  std::string body;
  bool done = false;

  void transactionWillSendRequest(QMServerTransaction&, const HttpRequest& request) override {
    steps.push_back("willSend");
    sentURLs.push_back(request.url());
  }
  void transactionWillStartDownloadWithContentLength(QMServerTransaction&, std::int64_t length) override {
    steps.push_back("willStartDownload");
    expectedLength = length;
  }
  void transactionDidReceiveData(QMServerTransaction&, const Bytes& chunk) override {
    if (steps.empty() || steps.back() != "data") steps.push_back("data");
    body.append(chunk.begin(), chunk.end());
  }
  void transactionDidFinishDownloading(QMServerTransaction&) override { steps.push_back("finishedDownloading"); }
  void transactionDidFinishResponse(QMServerTransaction&, const std::shared_ptr<QMServerResponse>& r) override {
    steps.push_back(r ? "finished" : "finishedWithoutResponse");
    response = r;
    done = true;
  }
  void transactionDidFailWithError(QMServerTransaction&, const PlatformError& e) override {
    steps.push_back("failed");
    error = e;
    done = true;
  }
};

class TransactionTest : public ServerTest {
 protected:
  std::shared_ptr<QMServerTransaction> startCarList(const std::shared_ptr<RecordingDelegate>& delegate) {
    auto request = std::make_unique<QMServerRequest>(kTestUser, kTestPassword);
    request->setRequestGetCarList();
    return QMServerTransaction::initWithRequestDelegate(std::move(request), delegate);
  }
  // Runs one car list transaction to its end.
  std::shared_ptr<RecordingDelegate> runCarList() {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto transaction = startCarList(delegate);
    EXPECT_TRUE(pumpUntil([&] { return delegate->done; }));
    return delegate;
  }
};

using Steps = std::vector<std::string>;

TEST_F(TransactionTest, JsonReplyArrivesInOrderAndParsed) {
  const std::string json = R"({"cars":{"car":[{"name":"A"}]}})";
  server.enqueue(ScriptedReply::json(200, json));
  auto d = runCarList();
  EXPECT_EQ(d->steps, (Steps{"willSend", "willStartDownload", "data", "finishedDownloading", "finished"}));
  EXPECT_EQ(d->expectedLength, static_cast<std::int64_t>(json.size()));
  EXPECT_EQ(d->body, json);
  ASSERT_TRUE(d->response && d->response->jsonObject());
  EXPECT_FALSE(d->response->isError());
  EXPECT_EQ((*d->response->jsonObject())["cars"]["car"][0]["name"], "A");
}

TEST_F(TransactionTest, ReplyOrdersByStatus) {
  struct Case {
    const char* label;
    ScriptedReply reply;
    Steps steps;
    bool error;
    bool hasJson;
  } cases[] = {
      {"204 no body", ScriptedReply::empty(204), {"willSend", "finishedDownloading", "finishedWithoutResponse"}, false, false},
      {"500 error, not parsed", ScriptedReply::json(500, R"({"e":1})"),
       {"willSend", "data", "finishedDownloading", "finished"}, true, false},
      {"401 refused login", ScriptedReply::json(401, R"({"error":"who?"})"),
       {"willSend", "willStartDownload", "data", "finishedDownloading", "finished"}, true, true},
      {"201 created", ScriptedReply::json(201, "{}"), {"willSend", "data", "finishedDownloading", "finished"}, false, true},
      // Without a body a refusal is still an error response, never "no response".
      {"500 without a body", ScriptedReply::empty(500), {"willSend", "finishedDownloading", "finished"}, true, false},
      {"401 without a body", ScriptedReply::empty(401),
       {"willSend", "willStartDownload", "finishedDownloading", "finished"}, true, false},
      {"302 without a location", ScriptedReply::empty(302), {"willSend", "finishedDownloading", "finished"}, true, false},
      {"html", ScriptedReply::make(200, "text/html", "<p>hi</p>"),
       {"willSend", "willStartDownload", "data", "finishedDownloading", "finished"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    server.enqueue(c.reply);
    auto d = runCarList();
    EXPECT_EQ(d->steps, c.steps);
    if (d->response) {
      EXPECT_EQ(d->response->isError(), c.error);
      EXPECT_EQ(d->response->jsonObject().has_value(), c.hasJson);
    }
    EXPECT_FALSE(NetworkActivityIndicator::isVisible());
  }
}

TEST_F(TransactionTest, RedirectIsReportedAsASecondSend) {
  ScriptedReply moved = ScriptedReply::make(302, "text/plain", "moved");
  moved.headers.push_back({"Location", "/api/v2/elsewhere/"});
  server.enqueue(moved);
  server.enqueue(ScriptedReply::json(200, "[]"));
  auto d = runCarList();
  EXPECT_EQ(d->steps, (Steps{"willSend", "willSend", "willStartDownload", "data", "finishedDownloading", "finished"}));
  ASSERT_EQ(d->sentURLs.size(), 2u);
  EXPECT_EQ(d->sentURLs[1], "https://127.0.0.1:" + std::to_string(server.port()) + "/api/v2/elsewhere/");
  EXPECT_TRUE(d->response->isPlural());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/api/v2/elsewhere/");
  EXPECT_TRUE(requests[1].header("Authorization").has_value()) << "same origin keeps the credentials";
}

TEST_F(TransactionTest, BodyAndCredentialsNeverFollowARedirectToAnotherServer) {
  LogCapture log;
  auto other = HttpsTestServer::withAuthorityOf(server);
  auto movedTo = [&](int status, const std::string& url) {
    ScriptedReply moved = ScriptedReply::empty(status);
    moved.headers.push_back({"Location", url});
    return moved;
  };
  auto account = [] {
    auto request = std::make_unique<QMServerRequest>(std::nullopt, std::nullopt);
    request->setRequestCreateAccount(QMAccount("new-user", "pw-new-secret", "a@example.org"));
    return request;
  };
  auto run = [&](std::unique_ptr<QMServerRequest> request) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto transaction = QMServerTransaction::initWithRequestDelegate(std::move(request), delegate);
    EXPECT_TRUE(pumpUntil([&] { return delegate->done; }));
    return delegate;
  };

  // The account's password (a body) and the car list's credentials stay with the first server.
  for (int status : {307, 308}) {
    SCOPED_TRACE(status);
    server.enqueue(movedTo(status, other->baseURL() + "/v2/accounts/"));
    auto d = run(account());
    EXPECT_EQ(d->steps, (Steps{"willSend", "failed"}));
    ASSERT_TRUE(d->error);
    EXPECT_EQ(d->error->code, kHttpsErrorCrossOriginRedirect);
  }
  server.enqueue(movedTo(302, other->baseURL() + "/v2/cars/"));
  EXPECT_EQ(runCarList()->error->code, kHttpsErrorCrossOriginRedirect);
  EXPECT_EQ(other->requestCount(), 0u);

  // Within the origin a 307 sends the same body again.
  server.enqueue(movedTo(307, server.baseURL() + "/v2/accounts/again/"));
  auto same = run(account());
  EXPECT_EQ(same->steps.back(), "finished");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[4].target, "/api/v2/accounts/again/");
  EXPECT_EQ(requests[4].method, "POST");
  EXPECT_EQ(requests[4].body, requests[3].body);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("pw-new-secret"), std::string::npos) << line;
}

TEST_F(TransactionTest, StalledOrTricklingServerEndsAtTheDeadline) {
  shortenDeadlines(300ms);
  ScriptedReply stalled = ScriptedReply::json(200, "{}");
  stalled.delay = 60s;
  ScriptedReply trickling = ScriptedReply::json(200, std::string(200, ' ') + "{}");
  trickling.trickleInterval = 50ms;
  for (const auto& reply : {stalled, trickling}) {
    server.enqueue(reply);
    auto d = runCarList();
    EXPECT_EQ(d->steps.front(), "willSend");
    EXPECT_EQ(d->steps.back(), "failed");
    ASSERT_TRUE(d->error);
    EXPECT_EQ(d->error->domain, "libcurl");
    EXPECT_EQ(d->error->code, 28);  // CURLE_OPERATION_TIMEDOUT
  }
}

// A loopback port that takes connections (the kernel's backlog) and never says a word,
// so the TLS handshake never ends.
class SilentListener {
 public:
  SilentListener() {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_fd, 4);
    socklen_t length = sizeof address;
    ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(_fd); }
  int port() const { return _port; }

 private:
  int _fd = -1;
  int _port = 0;
};

TEST_F(TransactionTest, ConnectionThatNeverCompletesEndsAtTheConnectTimeOut) {
  setServerDeadlines({300ms, 60s, 60s});
  SilentListener silent;
  SettingsManager::defaultManager().setServerURL("https://127.0.0.1:" + std::to_string(silent.port()) + "/api");
  auto d = runCarList();
  EXPECT_EQ(d->steps, (Steps{"willSend", "failed"}));
  ASSERT_TRUE(d->error);
  EXPECT_EQ(d->error->code, 28);  // CURLE_OPERATION_TIMEDOUT
}

TEST_F(TransactionTest, CancelStopsEverythingAndTurnsTheIndicatorOff) {
  ScriptedReply slow = ScriptedReply::json(200, "{}");
  slow.delay = 400ms;
  server.enqueue(slow);
  auto d = std::make_shared<RecordingDelegate>();
  auto transaction = startCarList(d);
  ASSERT_TRUE(pumpUntil([&] { return !d->steps.empty(); }));
  // The main loop is not pumped here: the reply head must not slip in before the cancel.
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_TRUE(NetworkActivityIndicator::isVisible());
  transaction->cancel();
  EXPECT_FALSE(NetworkActivityIndicator::isVisible());
  pumpFor(800ms);  // longer than the reply takes
  EXPECT_EQ(d->steps, (Steps{"willSend"}));
}

TEST_F(TransactionTest, DelegateThatWentAwayIsNotCalledAndTransactionMayBeDropped) {
  server.enqueue(ScriptedReply::json(200, "{}"));
  auto d = std::make_shared<RecordingDelegate>();
  std::weak_ptr<RecordingDelegate> watch = d;
  auto transaction = startCarList(d);
  d.reset();
  ASSERT_TRUE(server.waitForRequests(1));
  pumpFor(200ms);
  EXPECT_TRUE(watch.expired());

  // A transaction dropped while it runs sends nothing more and leaves the indicator off.
  auto other = std::make_shared<RecordingDelegate>();
  ScriptedReply slow = ScriptedReply::json(200, "{}");
  slow.delay = 300ms;
  server.enqueue(slow);
  startCarList(other).reset();
  pumpFor(500ms);
  EXPECT_TRUE(other->steps.size() <= 1u);
  EXPECT_FALSE(other->done);
}

TEST_F(TransactionTest, ConnectionFailuresEndInDidFail) {
  server.enqueue([] {
    ScriptedReply drop;
    drop.dropAfterBodyBytes = 0;
    return drop;
  }());
  auto dropped = runCarList();
  EXPECT_EQ(dropped->steps, (Steps{"willSend", "failed"}));

  switchNetworkOff();
  auto off = runCarList();
  EXPECT_EQ(off->steps, (Steps{"willSend", "failed"}));
  ASSERT_TRUE(off->error);
  EXPECT_EQ(off->error->domain, "libcurl");
}

TEST_F(TransactionTest, BlockingFormReturnsNoneWhenTheConnectionFails) {
  QMServerRequest request(kTestUser, kTestPassword);
  request.setRequestGetCarList();
  server.enqueue(ScriptedReply::json(200, R"({"a":1})"));
  auto ok = QMServerTransaction::sendSynchronousRequest(&request);
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->jsonObject());

  switchNetworkOff();
  QMServerRequest offline(kTestUser, kTestPassword);
  offline.setRequestGetCarList();
  EXPECT_EQ(QMServerTransaction::sendSynchronousRequest(&offline), nullptr);
  EXPECT_FALSE(NetworkActivityIndicator::isVisible());
  EXPECT_THROW(QMServerTransaction::sendSynchronousRequest(nullptr), std::invalid_argument);
}

TEST_F(TransactionTest, OnlyVerifiedHttpsIsSpokenAndNothingElseIsSent) {
  LogCapture log;
  // Plain http: refused before anything is sent.
  SettingsManager::defaultManager().setServerURL("http://127.0.0.1:" + std::to_string(server.port()) + "/api");
  auto plain = runCarList();
  EXPECT_EQ(plain->steps, (Steps{"failed"}));
  ASSERT_TRUE(plain->error);
  EXPECT_EQ(plain->error->domain, kHttpsClientErrorDomain);
  EXPECT_EQ(plain->error->code, kHttpsErrorNotHttps);
  QMServerRequest blocking(kTestUser, kTestPassword);
  blocking.setRequestGetCarList();
  EXPECT_EQ(QMServerTransaction::sendSynchronousRequest(&blocking), nullptr);

  // A redirect to plain http is refused the same way.
  SettingsManager::defaultManager().setServerURL(server.baseURL());
  ScriptedReply downgrade = ScriptedReply::make(302, "text/plain", "");
  downgrade.headers.push_back({"Location", "http://127.0.0.1:" + std::to_string(server.port()) + "/x"});
  server.enqueue(downgrade);
  auto redirected = runCarList();
  EXPECT_EQ(redirected->steps, (Steps{"willSend", "failed"}));
  EXPECT_EQ(redirected->error->code, kHttpsErrorNotHttps);

  // The host name must match the certificate (issued for 127.0.0.1 only).
  SettingsManager::defaultManager().setServerURL("https://localhost:" + std::to_string(server.port()) + "/api");
  auto wrongHost = runCarList();
  EXPECT_EQ(wrongHost->steps, (Steps{"willSend", "failed"}));

  // A server whose CA is not trusted is refused.
  SettingsManager::defaultManager().setServerURL(server.baseURL());
  TestCertificateAuthority stranger(home.root());
  ::setenv("SSL_CERT_FILE", stranger.caFile().c_str(), 1);
  auto untrusted = runCarList();
  ::setenv("SSL_CERT_FILE", server.caFile().c_str(), 1);
  EXPECT_EQ(untrusted->steps, (Steps{"willSend", "failed"}));
  EXPECT_EQ(untrusted->error->code, 60);  // peer verification failed

  EXPECT_EQ(server.requestCount(), 1u) << "only the downgrading redirect reached the server";
  EXPECT_GE(log.count("not https"), 2u);
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(kTestPassword), std::string::npos) << line;
    EXPECT_EQ(line.find("ZHJpdmVyOnB3LWZvci10ZXN0cy1vbmx5"), std::string::npos) << line;
  }
}

TEST_F(TransactionTest, LogLinesCarryNoSecretsAndNoUserInformation) {
  LogCapture log;
  SettingsManager::defaultManager().setServerURL("https://someone:hunter2@127.0.0.1:" +
                                                 std::to_string(server.port()) + "/api");
  server.enqueue(ScriptedReply::json(401, R"({"error":"no"})"));
  auto d = runCarList();
  EXPECT_EQ(d->steps.back(), "finished");
  ASSERT_TRUE(log.contains("** URL=https://127.0.0.1:"));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find(kTestPassword), std::string::npos) << line;
    EXPECT_EQ(line.find("Basic "), std::string::npos) << line;
  }
}

}  // namespace
