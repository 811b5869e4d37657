// The background car sync and the manual car list sync, against the local server.
#include <gtest/gtest.h>

#include <fstream>

#include "app/SettingsManager.h"
#include "server/CarListSync.h"
#include "server/CarSyncManager.h"
#include "storage/CarObjectCacheManager.h"
#include "tests/server/ServerTestFixture.h"

namespace {

using namespace std::chrono_literals;

class SyncTest : public ServerTest {
 protected:
  std::size_t jsonFiles(const CarObject& car) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(carFolder(car))) {
      n += entry.path().extension() == ".json" ? 1u : 0u;
    }
    return n;
  }
};

TEST_F(SyncTest, TickWhileASyncRunsSendsNothingAndRearms) {
  auto car = addCar("Golf", true);
  addUploadFile(*car, uploadText(1));
  car->setSyncInProgress(true);
  auto manager = CarSyncManager::initWithCar(car);
  EXPECT_EQ(manager->syncPeriod(), 30.0);
  EXPECT_FALSE(manager->isStarted());
  manager->sync();
  EXPECT_TRUE(manager->isStarted());
  pumpFor(100ms);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SyncTest, TickWithoutAPasswordLogsAndSendsNothing) {
  LogCapture log;
  auto car = addCar("Golf", true);
  addUploadFile(*car, uploadText(1));
  SettingsManager::defaultManager().setPassword("");
  auto manager = CarSyncManager::initWithCar(car);
  manager->sync();
  manager->sync();
  pumpFor(100ms);
  EXPECT_EQ(log.count("Quenmarsh server not configured, sync halted. **user=driver **server=https://127.0.0.1:"), 2u);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_FALSE(car->syncInProgress());
}

TEST_F(SyncTest, TickForACarNotOnTheServerCreatesItThenUploadsItsFiles) {
  auto car = addCar("Golf", false);
  addUploadFile(*car, uploadText(1));
  addUploadFile(*car, uploadText(2));
  auto manager = CarSyncManager::initWithCar(car);
  manager->sync();
  EXPECT_TRUE(car->syncInProgress());
  ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 3 && !car->syncInProgress(); }));
  auto requests = server.requests();
  EXPECT_EQ(requests[0].target, "/api/v2/cars/");
  auto created = nlohmann::json::parse(requests[0].body);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["car_id"], *car->carID());
  EXPECT_EQ(requests[1].target, "/api/v2/cars/" + *car->carID() + "/responses/");
  EXPECT_EQ(requests[2].body, uploadText(2));
  EXPECT_TRUE(car->existsOnServer());
  EXPECT_TRUE(car->isSynchronized());
  EXPECT_TRUE(car->lastUpload());
  EXPECT_EQ(jsonFiles(*car), 0u);
  // existsOnServer was written to the car archive.
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  auto reloaded = CarObjectCacheManager::defaultCacheManager().carForID(car->carID());
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(reloaded->existsOnServer());
}

TEST_F(SyncTest, RefusedCreationLetsTheNextTickTryAgain) {
  LogCapture log;
  auto car = addCar("Golf", false);
  server.enqueue(ScriptedReply::json(500, "{}"));
  auto manager = CarSyncManager::initWithCar(car);
  manager->sync();
  ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1 && !car->syncInProgress(); }));
  EXPECT_FALSE(car->existsOnServer());
  manager->sync();
  ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 2 && car->existsOnServer() && !car->syncInProgress(); }));
  EXPECT_TRUE(car->isSynchronized());
}

TEST_F(SyncTest, TimerTicksByItselfAndStopsWhenAsked) {
  LogCapture log;
  auto car = addCar("Golf", true);
  auto manager = CarSyncManager::initWithCar(car);
  manager->setSyncPeriod(0.02);
  manager->start();
  manager->start();  // still one timer
  ASSERT_TRUE(pumpUntil([&] { return car->isSynchronized(); }));
  manager->stop();
  EXPECT_FALSE(manager->isStarted());
  pumpFor(50ms);
  car->setSynchronized(false);
  pumpFor(100ms);
  EXPECT_FALSE(car->isSynchronized()) << "no timer is left after one stop";

  auto carless = CarSyncManager::initWithCar(nullptr);
  carless->start();
  EXPECT_FALSE(carless->isStarted());
  EXPECT_TRUE(log.contains("car is nil"));
}

TEST_F(SyncTest, ManualSyncCreatesNewCarsFirstThenUploadsEveryCar) {
  auto known = addCar("Known", true);
  auto fresh = addCar("Fresh", false);
  addUploadFile(*known, uploadText(1));
  addUploadFile(*known, uploadText(2));
  addUploadFile(*fresh, uploadText(3));
  std::vector<std::string> progress;
  auto sync = CarListSync::initWithCars(CarObjectCacheManager::defaultCacheManager().cars());
  sync->setFileObserver([&](const CarObject& car, std::uint32_t tried, std::uint32_t total) {
    progress.push_back(*car.name() + " " + std::to_string(tried) + "/" + std::to_string(total));
  });
  ASSERT_TRUE(sync->syncCars());
  ASSERT_TRUE(pumpUntil([&] { return sync->isFinished(); }));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(nlohmann::json::parse(requests[0].body).size(), 1u) << "only the new car is created";
  EXPECT_EQ(progress, (std::vector<std::string>{"Known 1/2", "Known 2/2", "Fresh 1/1"}));
  EXPECT_TRUE(known->isSynchronized());
  EXPECT_TRUE(fresh->isSynchronized());
  EXPECT_FALSE(sync->creationFailed());
}

TEST_F(SyncTest, ManualSyncWithoutAnAccountSendsNothing) {
  addCar("Known", true);
  SettingsManager::defaultManager().setUsername(std::nullopt);
  auto sync = CarListSync::initWithCars(CarObjectCacheManager::defaultCacheManager().cars());
  EXPECT_FALSE(sync->syncCars());
  pumpFor(50ms);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SyncTest, ManualSyncWithTheNetworkOffKeepsEveryFile) {
  auto known = addCar("Known", true);
  addUploadFile(*known, uploadText(1));
  switchNetworkOff();
  auto sync = CarListSync::initWithCars({known});
  ASSERT_TRUE(sync->syncCars());
  ASSERT_TRUE(pumpUntil([&] { return sync->isFinished(); }));
  EXPECT_FALSE(known->isSynchronized());
  EXPECT_EQ(jsonFiles(*known), 1u);
}

// Only upload files are sent, and only upload files keep a car waiting.
TEST_F(SyncTest, AForeignJsonFileIsNeitherSentNorWaiting) {
  auto car = addCar("Golf", true);
  addUploadFile(*car, uploadText(1));
  std::ofstream(carFolder(*car) / "stray.json") << "[1]";
  auto sync = CarListSync::initWithCars({car});
  ASSERT_TRUE(sync->syncCars());
  ASSERT_TRUE(pumpUntil([&] { return sync->isFinished(); }));
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(car->isSynchronized());
  EXPECT_TRUE(std::filesystem::exists(carFolder(*car) / "stray.json")) << "not ours to delete";
}

TEST_F(SyncTest, CancelledManualSyncEndsSoonAndKeepsEveryFile) {
  auto known = addCar("Known", true);
  auto fresh = addCar("Fresh", false);
  auto file = addUploadFile(*known, uploadText(1));
  ScriptedReply hanging = ScriptedReply::json(201, "{}");
  hanging.delay = 60s;
  server.enqueue(hanging);
  auto sync = CarListSync::initWithCars({known, fresh});
  ASSERT_TRUE(sync->syncCars());
  ASSERT_TRUE(server.waitForRequests(1));
  sync->cancel();
  ASSERT_TRUE(pumpUntil([&] { return sync->isFinished(); }));
  EXPECT_TRUE(sync->wasCancelled());
  EXPECT_EQ(server.requestCount(), 1u) << "nothing is uploaded after the cancelled creation";
  EXPECT_FALSE(fresh->existsOnServer());
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(SyncTest, ManualSyncNamesWhyItFailed) {
  auto car = addCar("Fresh", false);
  server.enqueue(ScriptedReply::empty(503));
  auto refused = CarListSync::initWithCars({car});
  ASSERT_TRUE(refused->syncCars());
  ASSERT_TRUE(pumpUntil([&] { return refused->isFinished(); }));
  ASSERT_TRUE(refused->creationFailure());
  EXPECT_EQ(refused->creationFailure()->message("the new cars"), "the server refused the new cars (503 service unavailable)");

  switchNetworkOff();
  auto unreachable = CarListSync::initWithCars({car});
  ASSERT_TRUE(unreachable->syncCars());
  ASSERT_TRUE(pumpUntil([&] { return unreachable->isFinished(); }));
  ASSERT_TRUE(unreachable->creationFailure());
  EXPECT_EQ(unreachable->creationFailure()->message("the new cars").rfind("cannot reach the server: ", 0), 0u);
}

}  // namespace
