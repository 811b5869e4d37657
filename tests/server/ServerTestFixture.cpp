#include "tests/server/ServerTestFixture.h"

#include <cstdio>

#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ActivityIndicator.h"
#include "server/ServerAddress.h"
#include "server/ServerDeadlines.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "scantool/ScanToolResponse.h"

ServerTest::ServerTest() {
  setServerDeadlines(ServerDeadlines::builtIn());
  serveraddress::setOneOffServerURL(std::nullopt);
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  auto& settings = SettingsManager::defaultManager();
  settings.setServerURL(server.baseURL());
  settings.setUsername(kTestUser);
  settings.setPassword(kTestPassword);
}

void ServerTest::TearDown() {
  // Whatever a test left running has to settle before the server and home go.
  pumpFor(std::chrono::milliseconds(20));
  EXPECT_FALSE(NetworkActivityIndicator::isVisible()) << "the activity indicator was left on";
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  setServerDeadlines(ServerDeadlines::builtIn());
}

void ServerTest::shortenDeadlines(std::chrono::milliseconds total) {
  setServerDeadlines({std::chrono::seconds(5), total, total});
}

CarObjectPtr ServerTest::addCar(const std::string& name, bool existsOnServer) {
  auto car = CarObject::newCar();
  car->setName(name);
  car->setYear("2009");
  car->setMake("Make");
  car->setModel("Model");
  car->setExistsOnServer(existsOnServer);
  CarObjectCacheManager::defaultCacheManager().addCar(car);
  return car;
}

std::filesystem::path ServerTest::carFolder(const CarObject& car) const { return home.documents() / *car.carID(); }

std::filesystem::path ServerTest::addUploadFile(const CarObject& car, const std::string& text) {
  char name[96];
  std::snprintf(name, sizeof name, "SerializedScanToolResponses-2010-06-01 12:34:%02d +0000.json", uploadFilesMade++);
  auto path = carFolder(car) / name;
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(writeFileAtomically(path, text));
  return path;
}

std::string ServerTest::uploadText(std::uint32_t pid, std::size_t replies) {
  ScanToolResponse reply;
  reply.setPid(pid);
  reply.setData(Bytes{0x1A, 0xF8});
  auto object = reply.proxyForJson();
  object["timestamp"] = 1275395696.25;  // the same text every time
  auto list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < replies; ++i) list.push_back(object);
  return list.dump();
}

void ServerTest::switchNetworkOff() {
  SettingsManager::defaultManager().setServerURL("https://127.0.0.1:" + std::to_string(HttpsTestServer::closedPort()) +
                                                 "/api");
}
