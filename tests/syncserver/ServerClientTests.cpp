// The client as users run it, against the real server: the window's sync flow (the
// server/ classes) and drivanta-cli's account, sync and download-cars, with a restart
// of the server in between.
#include <gtest/gtest.h>

#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "server/CarListSync.h"
#include "server/QMServerRequest.h"
#include "server/QMServerTransaction.h"
#include "storage/CarObjectCacheManager.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/syncserver/SyncServerFixture.h"

namespace {

using ServerClient = SyncServerTest;

int sendAs(const std::optional<std::string>& user, const std::optional<std::string>& password,
           const std::function<void(QMServerRequest&)>& kind, std::optional<nlohmann::json>* json = nullptr) {
  QMServerRequest request(user, password);
  kind(request);
  auto reply = QMServerTransaction::sendBlockingRequest(&request, nullptr);
  if (!reply.response) return 0;
  if (json) *json = reply.response->jsonObject();
  return reply.response->statusCode();
}

std::string fileText(const std::filesystem::path& path) { return readTextFile(path).value_or("(missing)"); }

void runSync(const std::vector<CarObjectPtr>& cars) {
  auto sync = CarListSync::initWithCars(cars);
  ASSERT_TRUE(sync->syncCars());
  ASSERT_TRUE(pumpUntil([&] { return sync->isFinished(); }, std::chrono::seconds(30)));
  EXPECT_FALSE(sync->creationFailed());
  EXPECT_FALSE(sync->uploadFailure()) << sync->uploadFailure()->message("an upload");
}

TEST_F(ServerClient, TheWindowsSyncFlowCreatesCarsAndUploadsFilesByteForByte) {
  QMAccount account(std::string("ann"), std::string("pw-ann"), std::string("ann@example.org"));
  auto create = [&](QMServerRequest& r) { r.setRequestCreateAccount(account); };
  EXPECT_EQ(sendAs(std::nullopt, std::nullopt, create), 201);
  EXPECT_EQ(sendAs(std::nullopt, std::nullopt, create), 409);
  auto carList = [](QMServerRequest& r) { r.setRequestGetCarList(); };
  EXPECT_EQ(sendAs(std::string("ann"), std::string("wrong"), carList), 401);

  auto& settings = SettingsManager::defaultManager();
  settings.setUsername(std::string("ann"));
  settings.setPassword(std::string("pw-ann"));
  auto golf = addCar("Golf"), polo = addCar("Polo");
  std::vector<std::filesystem::path> files{addUploadFile(*golf, 12), addUploadFile(*golf, 13), addUploadFile(*polo, 12)};
  std::vector<std::string> texts;
  for (const auto& file : files) texts.push_back(fileText(file));
  runSync({golf, polo});
  EXPECT_EQ(uploadBodies(), texts);
  for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(rows(), (TableRows{1, 2, 2, 3, 9, 9}));
  const std::vector<std::string> rpm{"Engine RPM 1664 RPM", "Engine RPM 1728 RPM", "Engine RPM 1792 RPM"};
  auto twice = rpm;
  twice.insert(twice.end(), rpm.begin(), rpm.end());
  EXPECT_EQ(measurements(12), twice);  // Golf's first file and Polo's

  // A restarted server still knows the account and the cars.
  start();
  auto later = addUploadFile(*golf, 14);
  texts.push_back(fileText(later));
  runSync({golf, polo});
  EXPECT_EQ(uploadBodies(), texts);
  std::optional<nlohmann::json> list;
  ASSERT_EQ(sendAs(std::string("ann"), std::string("pw-ann"), carList, &list), 200);
  ASSERT_TRUE(list);
  ASSERT_EQ((*list)["cars"]["car"].size(), 2u) << *list;
  EXPECT_EQ((*list)["cars"]["car"][1]["name"], "Polo");
}

TEST_F(ServerClient, TheCliCreatesTheAccountSyncsAndDownloadsTheCarsAcrossARestart) {
  ASSERT_EQ(cli({"config", "set", "server", baseURL()}).status, 0);
  auto untrusted = cli({"account", "create", "--user", "ann", "--email", "ann@example.org"}, "pw-ann\n");
  EXPECT_EQ(untrusted.status, 1);
  EXPECT_NE(untrusted.err.find("cannot reach the server"), std::string::npos) << untrusted.err;
  EXPECT_EQ(rows().users, 0);

  ASSERT_EQ(cli({"config", "set", "server.ca", certificate.string()}).status, 0);
  auto created = cli({"account", "create", "--user", "ann", "--email", "ann@example.org"}, "pw-ann\n");
  EXPECT_EQ(created.status, 0) << created.err;
  auto taken = cli({"account", "create", "--user", "ann", "--email", "ann@example.org"}, "pw-other\n");
  EXPECT_EQ(taken.status, 1);
  EXPECT_NE(taken.err.find("user name already in use"), std::string::npos) << taken.err;

  ASSERT_EQ(cli({"account", "set", "--user", "ann"}, "pw-ann\n").status, 0);
  auto golf = addCar("Golf");
  auto file = addUploadFile(*golf, 12);
  std::string text = fileText(file);
  ASSERT_TRUE(CarObjectCacheManager::defaultCacheManager().persistArchive());
  auto sync = cli({"sync"});
  EXPECT_EQ(sync.status, 0) << sync.err;
  EXPECT_NE(sync.out.find("synchronised 1 of 1 cars"), std::string::npos) << sync.out;
  EXPECT_EQ(uploadBodies(), std::vector<std::string>{text});

  start();  // another port: the second client is given it with --server
  auto list = cli({"download-cars", "--server", baseURL()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "Golf\t2009\tMake\tModel\n");
  EXPECT_EQ(serverLog().find("pw-ann"), std::string::npos);
  EXPECT_NE(serverLog().find(" POST /api/v2/cars/ 201 "), std::string::npos) << serverLog();
}

// server.ca adds to the trust store (here SSL_CERT_FILE's, the tests' stand-in for the
// system's); a file that is not a certificate fails the request with the reason.
TEST_F(ServerClient, TheServerCertificateFileIsTrustedBesidesTheSystemsCertificates) {
  HttpsTestServer other;
  HttpRequest request;
  request.setURL(other.baseURL() + "/v2/cars/");
  request.setHTTPMethod("GET");
  EXPECT_TRUE(sendHttpsRequest(request).head);
  EXPECT_EQ(send("GET", "/health").status, 200);

  auto notACertificate = home.root() / "not-a-certificate.pem";
  ASSERT_TRUE(writeFileAtomically(notACertificate, "just text\n"));
  SettingsManager::defaultManager().setServerCAFile(notACertificate.string());
  auto refused = send("GET", "/health");
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());
  SettingsManager::defaultManager().setServerCAFile(std::nullopt);
  EXPECT_EQ(send("GET", "/health").status, 0);  // the server's own certificate is not in the system's store
}

}  // namespace
