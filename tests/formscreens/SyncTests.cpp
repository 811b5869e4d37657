// The car list's sync and car-list download against the local TLS test server.
#include <filesystem>
#include <future>

#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "screens/account/UserCredentialsViewController.h"
#include "screens/carlist/RootViewController.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/widgets/ActivityIndicatorHUD.h"
#include "screens/widgets/LoadingCell.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ReplyHistory.h"
#include "storage/UploadFile.h"
#include "tests/formscreens/ScreenTest.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

bool isCreation(const RecordedRequest& request) {
  return request.method == "POST" && request.target == "/api/v2/cars/";
}
bool isUpload(const RecordedRequest& request) {
  return request.method == "POST" && request.target.find("/responses/") != std::string::npos;
}

std::size_t countOf(const std::vector<RecordedRequest>& requests, bool (*kind)(const RecordedRequest&)) {
  return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), kind));
}

}  // namespace

class Sync : public ScreenTest {
 protected:
  Sync() {
    auto& settings = SettingsManager::defaultManager();
    settings.setServerURL(server.baseURL());
    settings.setUsername("driver");
    settings.setPassword("pw-for-tests-only");
  }

  std::filesystem::path addUploadFile(const CarObject& car, int index) {
    auto path = home.documents() / *car.carID() /
                ("SerializedScanToolResponses-2010-06-01 12:34:0" + std::to_string(index) + " +0000.json");
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(writeFileAtomically(path, std::string("[]")));
    return path;
  }
  std::size_t uploadFilesOf(const CarObject& car) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.documents() / *car.carID())) {
      if (entry.path().extension() == ".json") ++count;
    }
    return count;
  }
  void pressSync() {
    ASSERT_TRUE(root().syncCarsButton()->isEnabled());
    ASSERT_TRUE(uitest::clickButton(&window(), "Sync"));
  }
  // The sync is over once nothing runs, no car shows its spinner and the busy indicator is gone.
  bool idle() {
    auto hud = root().activityHUD();
    bool busy = root().isSyncing() || (hud && hud->isShownInParent());
    for (const auto& car : root().carList()) busy = busy || car->syncInProgress();
    return !busy;
  }
  bool waitForSyncEnd() { return uitest::waitUntil([&] { return idle() && alert() != nullptr; }, 15000); }
  bool waitForQuietSyncEnd() {
    uitest::waitUntil([&] { return server.requestCount() > 0; }, 15000);
    return uitest::waitUntil([&] { return idle(); }, 15000);
  }

  HttpsTestServer server;
};

TEST_F(Sync, WithoutAnAccountNothingIsSentAndTheAccountScreenOpens) {
  SettingsManager::defaultManager().setPassword("");
  addCar("Coupé");
  window();
  pressSync();
  EXPECT_EQ(alertMessage(), "You must configure a Quenmarsh account in order to upload your saved data.");
  EXPECT_TRUE(uitest::waitUntil([&] { return top<UserCredentialsViewController>() != nullptr; }));
  uitest::pumpEvents(100);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Sync, CarsAlreadyOnTheServerSendNoCreationAndUploadAtOnce) {
  auto car = addCar("Coupé", true);
  addUploadFile(*car, 1);
  window();
  pressSync();
  ASSERT_TRUE(waitForQuietSyncEnd());
  auto requests = server.requests();
  EXPECT_EQ(countOf(requests, isCreation), 0u);
  EXPECT_EQ(countOf(requests, isUpload), 1u);
  EXPECT_EQ(uploadFilesOf(*car), 0u);
  EXPECT_TRUE(car->isSynchronized());
  EXPECT_TRUE(car->lastUpload().has_value());
  EXPECT_EQ(alert(), nullptr) << "everything was synchronised";
}

TEST_F(Sync, ANewCarIsCreatedBeforeItsUpload) {
  auto car = addCar("New", false);
  addUploadFile(*car, 1);
  window();
  pressSync();
  ASSERT_TRUE(waitForQuietSyncEnd());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(isCreation(requests[0]));
  EXPECT_NE(requests[0].body.find(*car->carID()), std::string::npos);
  EXPECT_TRUE(isUpload(requests[1]));
  EXPECT_NE(requests[1].target.find(*car->carID()), std::string::npos);
  EXPECT_TRUE(car->existsOnServer());
  CarObjectCacheManager::defaultCacheManager().resetForTesting();  // the archive was written
  EXPECT_TRUE(CarObjectCacheManager::defaultCacheManager().cars().at(0)->existsOnServer());
}

TEST_F(Sync, FourFilesCountTheProgressToFourAndAreDeleted) {
  auto car = addCar("Four", true);
  for (int i = 1; i <= 4; ++i) addUploadFile(*car, i);
  window();
  std::vector<std::uint32_t> seen;
  std::vector<QString> progress;
  server.setScript([&](const RecordedRequest&) { return ScriptedReply::json(200, "{}"); });
  pressSync();
  uitest::waitUntil(
      [&] {
        if (seen.empty() || seen.back() != car->currentResponse()) {
          seen.push_back(car->currentResponse());
        }
        return car->isSynchronized() && !car->syncInProgress();
      },
      15000);
  EXPECT_EQ(car->numResponses(), 4u);
  EXPECT_EQ(car->currentResponse(), 4u);
  EXPECT_EQ(seen.back(), 4u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(uploadFilesOf(*car), 0u);
  EXPECT_EQ(countOf(server.requests(), isUpload), 4u);
}

// An accepted file goes as in every sync: the reply history first takes its replies as
// uploaded (they stay exportable), then the car folder deletes it.
TEST_F(Sync, AnAcceptedFileLeavesItsRepliesInTheReplyHistory) {
  auto car = addCar("Kept", true);
  auto reply = std::make_shared<ScanToolResponse>();
  reply->setPid(0x0C);
  reply->setData(Bytes{0x1A, 0xF8});
  auto path = addUploadFile(*car, 1);
  ASSERT_TRUE(writeFileAtomically(path, uploadJsonText({reply})));
  window();
  pressSync();
  ASSERT_TRUE(waitForQuietSyncEnd());
  EXPECT_FALSE(std::filesystem::exists(path));
  std::vector<HistoryReply> kept;
  ASSERT_TRUE(ReplyHistory::defaultHistory().forEachReply(*car->carID(), std::nullopt, std::nullopt,
                                                          [&](const HistoryReply& each) { kept.push_back(each); }));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].pid, 0x0Cu);
  EXPECT_EQ(kept[0].data, (Bytes{0x1A, 0xF8}));
}

// Garbage, an error status or no server at all: the cars and files stay, the alert says so.
std::vector<std::pair<std::string, ScriptedReply>> failingReplies() {
  return {{"500 with an error", ScriptedReply::json(500, "{\"error\": \"boom\"}")},
          {"500 without body", ScriptedReply::empty(500)},
          {"garbage", ScriptedReply::make(404, "text/html", "<html>nope")},
          {"dropped", [] {
             ScriptedReply reply;
             reply.dropAfterBodyBytes = 0;
             return reply;
           }()}};
}

TEST_F(Sync, ACreationTheServerRefusesLeavesTheNewCarAndItsFiles) {
  window();
  for (const auto& [what, reply] : failingReplies()) {
    SCOPED_TRACE(what);
    auto car = CarObject::newCar();
    car->setName("Fresh " + what);
    root().didAddCar(car);
    addUploadFile(*car, 1);
    server.setScript([reply = reply](const RecordedRequest&) { return reply; });
    pressSync();
    ASSERT_TRUE(waitForSyncEnd());
    EXPECT_EQ(alertMessage(), "Could not synchronize cars, please try again later");
    pressAlert("Dismiss");
    EXPECT_FALSE(car->existsOnServer());
    EXPECT_FALSE(car->syncInProgress()) << "its spinner stops";
    EXPECT_EQ(uploadFilesOf(*car), 1u);
    EXPECT_EQ(countOf(server.requests(), isUpload), 0u);
  }
}

TEST_F(Sync, AnUploadTheServerRefusesKeepsTheFileAndWarns) {
  window();
  for (const auto& [what, reply] : failingReplies()) {
    SCOPED_TRACE(what);
    auto car = CarObject::newCar();
    car->setName("Known " + what);
    car->setExistsOnServer(true);
    root().didAddCar(car);
    addUploadFile(*car, 1);
    server.setScript([reply = reply](const RecordedRequest&) { return reply; });
    pressSync();
    ASSERT_TRUE(waitForSyncEnd());
    EXPECT_EQ(alertMessage(),
              "Some of your data was not synchronized.  If you are connected to the Wireless Scanner, the iPhone will "
              "be unable to upload.  Please disconnect from the Wireless Scanner before attempting to synchronize.");
    pressAlert("Dismiss");
    EXPECT_FALSE(car->isSynchronized());
    EXPECT_EQ(uploadFilesOf(*car), 1u);
  }
}

TEST_F(Sync, NoServerListeningLeavesEverythingAsItWas) {
  SettingsManager::defaultManager().setServerURL("https://127.0.0.1:" + std::to_string(HttpsTestServer::closedPort()) +
                                                 "/api");
  auto fresh = addCar("Fresh", false);
  addUploadFile(*fresh, 1);
  window();
  pressSync();
  ASSERT_TRUE(waitForSyncEnd());
  EXPECT_EQ(alertMessage(), "Could not synchronize cars, please try again later");
  EXPECT_FALSE(fresh->existsOnServer());
  EXPECT_EQ(uploadFilesOf(*fresh), 1u);
}

// The downloaded cars join the user's own: each with an id, a folder and a place in the
// archive; a car already in the list (by id, or by its description) is not added again.
TEST_F(Sync, TheDownloadMergesTheAccountsCarsIntoTheList) {
  auto local = addCar("Local");  // 2009 Nissan 350Z
  const std::string serverID = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  // The reply waits until the test has seen the loading row.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const std::string reply = R"({"cars": {"car": [{"name": "One", "year": "2001", "make": "Audi", "model": "A4"},
      {"name": "Two", "year": 2012, "make": "Ford", "model": "Focus", "car_id": ")" + serverID + R"("},
      {"name": "Local", "year": "2009", "make": "Nissan", "model": "350Z"},
      {"name": "Local again", "car_id": ")" + *local->carID() + R"("}]}})";
  server.setScript([released, reply](const RecordedRequest&) {
    released.wait_for(std::chrono::seconds(10));
    return ScriptedReply::json(200, reply);
  });
  window();
  ASSERT_TRUE(uitest::clickRow(root().tableView(), {1, RootViewController::DownloadCarsRow}));
  EXPECT_TRUE(root().loadingCars());
  EXPECT_EQ(root().tableView()->numberOfRows(0), 1);
  EXPECT_EQ(root().tableView()->cellForRow({0, 0}), root().loadingCell());
  release.set_value();
  ASSERT_TRUE(uitest::waitUntil([&] { return !root().loadingCars(); }, 15000));
  EXPECT_EQ(alert(), nullptr) << alertMessage().toStdString();
  ASSERT_EQ(root().carList().size(), 3u);
  EXPECT_EQ(root().carList()[0], local) << "the user's own car stays first";
  const auto& one = root().carList()[1];
  const auto& two = root().carList()[2];
  EXPECT_EQ(one->name(), "One");
  EXPECT_EQ(two->year(), "2012");
  EXPECT_DOUBLE_EQ(two->averageMPG(), 23.2);
  ASSERT_TRUE(one->carID().has_value());
  EXPECT_NE(one->carID(), local->carID());
  EXPECT_FALSE(one->existsOnServer()) << "without an id from the server the next sync creates it";
  EXPECT_EQ(two->carID(), serverID);
  EXPECT_TRUE(two->existsOnServer());
  EXPECT_TRUE(std::filesystem::is_directory(home.documents() / *one->carID()));
  EXPECT_EQ(root().tableView()->numberOfRows(0), 3);
  EXPECT_EQ(server.requests().at(0).method, "GET");
  CarObjectCacheManager::defaultCacheManager().resetForTesting();  // as the next launch reads it
  EXPECT_EQ(CarObjectCacheManager::defaultCacheManager().carsInCache(), 0u);
  EXPECT_EQ(CarObjectCacheManager::defaultCacheManager().cars().size(), 3u);

  // Downloading again adds nothing.
  server.setScript([reply](const RecordedRequest&) { return ScriptedReply::json(200, reply); });
  root().refreshCarList();
  ASSERT_TRUE(uitest::waitUntil([&] { return !root().loadingCars(); }, 15000));
  EXPECT_EQ(root().carList().size(), 3u);
}

// The download needs the account's name and password: without them it asks for them and
// sends nothing.
TEST_F(Sync, TheDownloadWithoutAnAccountAsksForOne) {
  SettingsManager::defaultManager().setPassword("");
  addCar("Mine");
  window();
  ASSERT_TRUE(uitest::clickRow(root().tableView(), {1, RootViewController::DownloadCarsRow}));
  EXPECT_EQ(alertMessage(), "You must configure a Quenmarsh account in order to download your cars.");
  EXPECT_TRUE(uitest::waitUntil([&] { return top<UserCredentialsViewController>() != nullptr; }));
  uitest::pumpEvents(100);
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(root().carList().size(), 1u);
}

TEST_F(Sync, ADownloadErrorShowsTheServersTextAndEndsLoading) {
  const std::pair<const char*, ScriptedReply> cases[] = {
      {"error", ScriptedReply::json(200, R"({"error": "Account locked"})")},
      {"single car", ScriptedReply::json(200, R"({"cars": {"car": {"name": "Lonely"}}})")},
      {"garbage", ScriptedReply::make(200, "application/json", "{not json")},
      {"no body", ScriptedReply::empty(200)},
  };
  window();
  for (const auto& [what, reply] : cases) {
    SCOPED_TRACE(what);
    server.enqueue(reply);
    root().refreshCarList();
    ASSERT_TRUE(uitest::waitUntil([&] { return !root().loadingCars(); }, 15000));
    EXPECT_EQ(alertTitle(), "ERROR");
    EXPECT_EQ(alertMessage(), std::string(what) == "error" ? "Account locked"
                                                           : "Error while retrieving cars for your account");
    pressAlert("Dismiss");
    EXPECT_TRUE(root().carList().empty());
    EXPECT_FALSE(root().syncCarsButton()->isEnabled());
  }
}

// A failed download leaves the user's list as it was and says why.
TEST_F(Sync, AFailedDownloadKeepsTheListAndNamesTheReason) {
  auto mine = addCar("Mine");
  window();
  const std::pair<const char*, std::string> cases[] = {
      {"no server", "Could not download your cars: the server cannot be reached. Please check this computer's network "
                    "connection and try again."},
      {"refused", "Could not download your cars: the server refused the request (status 500). Please try again later."},
      {"error text", "Account locked"},
  };
  for (const auto& [what, message] : cases) {
    SCOPED_TRACE(what);
    const std::string kind = what;
    if (kind == "no server") {
      SettingsManager::defaultManager().setServerURL("https://127.0.0.1:" +
                                                     std::to_string(HttpsTestServer::closedPort()) + "/api");
    } else {
      SettingsManager::defaultManager().setServerURL(server.baseURL());
      server.enqueue(kind == "refused" ? ScriptedReply::empty(500)
                                       : ScriptedReply::json(403, R"({"error": "Account locked"})"));
    }
    root().refreshCarList();
    ASSERT_TRUE(uitest::waitUntil([&] { return !root().loadingCars(); }, 15000));
    EXPECT_EQ(alertTitle(), "ERROR");
    EXPECT_EQ(alertMessage().toStdString(), message);
    pressAlert("Dismiss");
    ASSERT_EQ(root().carList().size(), 1u);
    EXPECT_EQ(root().carList()[0], mine);
    EXPECT_EQ(root().tableView()->numberOfRows(0), 1);
    EXPECT_NE(root().tableView()->cellForRow({0, 0}), root().loadingCell());
    EXPECT_TRUE(root().syncCarsButton()->isEnabled());
  }
}
