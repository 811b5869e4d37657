// What goes over the wire for each request kind, and how replies are judged.
#include <gtest/gtest.h>

#include "app/BuiltInServer.h"

#include "app/SettingsManager.h"
#include "server/QMServerRequest.h"
#include "server/QMServerTransaction.h"
#include "tests/server/ServerTestFixture.h"

namespace {

using RequestTest = ServerTest;

std::string bodyText(const Bytes& body) { return std::string(body.begin(), body.end()); }

std::shared_ptr<QMServerResponse> send(const QMServerRequest& request) {
  return QMServerTransaction::sendSynchronousRequest(&request);
}

TEST_F(RequestTest, CarListRequestIsAnAuthorizedGetOfTheCarsPath) {
  QMServerRequest request(kTestUser, kTestPassword);
  request.setRequestGetCarList();
  EXPECT_EQ(request.url(), server.baseURL() + "/v2/cars/");
  EXPECT_EQ(request.httpMethod(), "GET");
  EXPECT_TRUE(request.httpBody().empty());
  // base64("driver:pw-for-tests-only")
  const std::string expected = "Basic ZHJpdmVyOnB3LWZvci10ZXN0cy1vbmx5";
  EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), expected);

  ASSERT_NE(send(request), nullptr);
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/api/v2/cars/");
  EXPECT_EQ(sent.header("Authorization"), expected);
  EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
  EXPECT_EQ(sent.body, "");
}

TEST_F(RequestTest, AccountRequestCarriesNoCredentialsAndOneAccountObject) {
  QMServerRequest request(std::nullopt, std::nullopt);
  QMAccount account("new-user", "pw-new", "a@example.org");
  request.setRequestCreateAccount(account);
  ASSERT_NE(send(request), nullptr);
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/api/v2/accounts/");
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.body, R"([{"username":"new-user","password":"pw-new","emailAddress":"a@example.org"}])");

  // One credential alone gives no header either.
  QMServerRequest halfway(kTestUser, std::nullopt);
  EXPECT_EQ(halfway.valueForHTTPHeaderField("Authorization"), std::nullopt);
}

TEST_F(RequestTest, CarCreationDeletionAndUploadRequests) {
  auto first = addCar("Golf", false);
  auto second = CarObject::newCar();  // no year: the object stops after the name
  second->setName("Polo");
  QMServerRequest create(kTestUser, kTestPassword);
  create.setRequestCreateCars({first, second});
  EXPECT_EQ(create.url(), server.baseURL() + "/v2/cars/");
  EXPECT_EQ(bodyText(create.httpBody()), "[{\"car_id\":\"" + *first->carID() +
                                             R"(","name":"Golf","year":"2009","make":"Make","model":"Model"},)" +
                                             "{\"car_id\":\"" + *second->carID() + R"(","name":"Polo"}])");

  QMServerRequest remove(kTestUser, kTestPassword);
  remove.setRequestDeleteCar(*first);
  EXPECT_EQ(remove.httpMethod(), "DELETE");
  EXPECT_EQ(remove.url(), server.baseURL() + "/v2/cars/" + *first->carID() + "/");
  EXPECT_EQ(remove.valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");

  // Bytes that JSON writers would change (escapes, raw UTF-8, no final newline) go unchanged.
  std::string file = "[{\"scanTool\":\"\\u00e9\xC3\xA9\",\"n\":1.5e-7}]\r\n\x01";
  QMServerRequest upload(kTestUser, kTestPassword);
  upload.setRequestUploadScanToolResponsesForCar(Bytes(file.begin(), file.end()), *first->carID());
  ASSERT_NE(send(upload), nullptr);
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/api/v2/cars/" + *first->carID() + "/responses/");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_TRUE(sent.header("Authorization").has_value());
  EXPECT_EQ(sent.body, file);
}

TEST_F(RequestTest, BaseURLComesFromTheSettingsOrTheBuiltInDefault) {
  SettingsManager::defaultManager().setServerURL("");
  EXPECT_EQ(QMServerRequest(std::nullopt, std::nullopt).url(), builtInAPIBaseURL());
  SettingsManager::defaultManager().setServerURL(std::nullopt);
  EXPECT_EQ(QMServerRequest(std::nullopt, std::nullopt).baseURL(), builtInAPIBaseURL());
  EXPECT_EQ(builtInAPIBaseURL().rfind("https://", 0), 0u);
}

// One reply as the server sends it and how both parses must judge it.
struct StatusCase {
  const char* label;
  ScriptedReply reply;
  bool error;
  bool hasJson;
  bool plural;
};

std::vector<StatusCase> statusCases() {
  auto html = ScriptedReply::make(200, "text/html", "<html>{}</html>");
  auto charset = ScriptedReply::make(200, "application/json; charset=utf-8", R"({"a":1})");
  auto almostJson = ScriptedReply::make(200, "application/jsonx", R"({"a":1})");
  return {
      {"201 created", ScriptedReply::json(201, R"({"ok":true})"), false, true, false},
      {"404 parsed anyway", ScriptedReply::json(404, R"({"error":"no such car"})"), true, true, false},
      {"409 in use", ScriptedReply::json(409, R"({"error":"taken"})"), true, true, false},
      {"500 not parsed", ScriptedReply::json(500, R"({"error":"boom"})"), true, false, false},
      {"2xx html", html, false, false, false},
      {"charset parameter", charset, false, true, false},
      {"type compared exactly", almostJson, false, false, false},
      {"array is plural", ScriptedReply::json(200, R"([{"a":1},{"a":2}])"), false, true, true},
      {"broken json", ScriptedReply::json(200, R"({"a":)"), false, false, false},
  };
}

TEST_F(RequestTest, StatusTableForTheBlockingAndTheAsynchronousParse) {
  for (const auto& c : statusCases()) {
    SCOPED_TRACE(c.label);
    server.enqueue(c.reply);
    QMServerRequest request(kTestUser, kTestPassword);
    request.setRequestGetCarList();
    auto response = send(request);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->statusCode(), c.reply.status);
    EXPECT_EQ(response->isError(), c.error);
    EXPECT_EQ(response->jsonObject().has_value(), c.hasJson);
    EXPECT_EQ(response->isPlural(), c.plural);

    // The asynchronous parse of the same reply head and body.
    struct Ready : QMServerResponseDelegate {
      bool ready = false;
      void responseIsReady() override { ready = true; }
    };
    auto ready = std::make_shared<Ready>();
    auto again = QMServerResponse::initWithHTTPResponse(response->httpResponse());
    again->setDelegate(ready);
    Bytes body(c.reply.body.begin(), c.reply.body.end());
    EXPECT_EQ(again->parseResponse(body), c.error);
    ASSERT_TRUE(pumpUntil([&] { return ready->ready; }));
    EXPECT_EQ(again->jsonObject().has_value(), c.hasJson);
    EXPECT_EQ(again->isPlural(), c.plural);
  }
  QMServerRequest request(kTestUser, kTestPassword);
  request.setRequestGetCarList();
  server.enqueue(ScriptedReply::json(404, R"({"error":"no such car"})"));
  EXPECT_EQ((*send(request)->jsonObject())["error"], "no such car");
}

TEST_F(RequestTest, ParsesWithoutBodyOrHeadAreRefused) {
  LogCapture log;
  auto headless = QMServerResponse::initWithHTTPResponse(std::nullopt);
  EXPECT_EQ(headless->statusCode(), -1);
  EXPECT_TRUE(headless->isError());
  EXPECT_FALSE(headless->parseResponse(Bytes{}));
  EXPECT_FALSE(headless->parseResponseSynchronous(Bytes{}));
  EXPECT_EQ(log.count("httpBody is nil OR _httpResponse is nil"), 2u);
  EXPECT_EQ(QMServerResponse::localizedStringForStatusCode(404), "not found");
  EXPECT_EQ(QMServerResponse::localizedStringForStatusCode(599), "server error");
}

}  // namespace
