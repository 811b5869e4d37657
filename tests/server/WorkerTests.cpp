// The account creator, the bulk car creator and the bulk reply uploader against
// the local HTTPS server: callback orders, delegate rules and what reaches the server.
#include <gtest/gtest.h>

#include "app/SettingsManager.h"
#include "platform/Files.h"
#include "server/QMAccountCreator.h"
#include "server/QMBulkCarCreator.h"
#include "server/QMBulkResponseUploader.h"
#include "server/UploadDelegateRules.h"
#include "storage/CarObjectCacheManager.h"
#include "tests/server/ServerTestFixture.h"

namespace {

using namespace std::chrono_literals;
using Steps = std::vector<std::string>;

class AccountDelegate : public QMAccountCreatorDelegate {
 public:
  Steps steps;
  bool done = false;
  void creationDidStart(QMAccountCreator&) override { steps.push_back("start"); }
  void creationDidCancel(QMAccountCreator&) override { end("cancel"); }
  void creationDidFail(QMAccountCreator&) override { end("fail"); }
  void creationDidFinish(QMAccountCreator&) override { end("finish"); }
  void end(const char* step) {
    steps.push_back(step);
    done = true;
  }
};

// Applies the delegate rules and writes each callback down, the car's name with it.
class UploadDelegate : public QMBulkResponseUploaderDelegate {
 public:
  Steps steps;
  bool done = false;
  void responseUploadDidStart(QMBulkResponseUploader&) override { steps.push_back("start"); }
  void responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                        std::uint32_t total) override {
    steps.push_back("startCar " + *car->name() + " " + std::to_string(total));
    uploadrules::carUploadDidStart(*car, total);
  }
  void responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                 const std::filesystem::path& path) override {
    steps.push_back("accepted " + *car->name());
    uploadrules::carFileWasAccepted(*car, path);
  }
  void responseUploaderDidFailCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                               const std::filesystem::path& path) override {
    steps.push_back("refused " + *car->name());
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr& car) override {
    steps.push_back("finishCar " + *car->name());
    uploadrules::carUploadDidFinish(*car);
  }
  void responseUploaderDidSetAsideUnreadableFile(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                 const std::filesystem::path& aside) override {
    steps.push_back("setAside " + *car->name());
    setAside.push_back(aside);
  }
  void responseUploadDidCancel(QMBulkResponseUploader&) override { steps.push_back("cancel"); }
  void responseUploadDidFail(QMBulkResponseUploader&) override { end("fail"); }
  std::vector<std::filesystem::path> setAside;
  void responseUploadDidFinish(QMBulkResponseUploader&) override { end("finish"); }
  void end(const char* step) {
    steps.push_back(step);
    done = true;
  }
};

class CreatorDelegate : public QMBulkCarCreatorDelegate {
 public:
  Steps steps;
  bool done = false;
  std::size_t carsReported = 0;
  void creationDidStart(QMBulkCarCreator&) override { steps.push_back("start"); }
  void creationDidCancel(QMBulkCarCreator&) override { end("cancel"); }
  void creationDidFail(QMBulkCarCreator&) override { end("fail"); }
  void carCreatorDidFinishCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) override {
    steps.push_back("created");
    carsReported = cars.size();
    uploadrules::carsWereCreated(cars);
  }
  void carCreatorDidFailForCars(QMBulkCarCreator&, const std::vector<CarObjectPtr>& cars) override {
    steps.push_back("refused");
    carsReported = cars.size();
  }
  void creationDidFinish(QMBulkCarCreator&) override { end("finish"); }
  void end(const char* step) {
    steps.push_back(step);
    done = true;
  }
};

class WorkerTest : public ServerTest {
 protected:
  std::shared_ptr<UploadDelegate> upload(const std::vector<CarObjectPtr>& cars) {
    auto delegate = std::make_shared<UploadDelegate>();
    auto uploader = QMBulkResponseUploader::initWithCarsUsernamePasswordServer(cars, kTestUser, kTestPassword,
                                                                              server.baseURL());
    uploader->setDelegate(delegate);
    uploader->startUpload();
    uploader.reset();  // the run keeps itself alive
    // Generous: an upload of several MiB under ThreadSanitizer on two busy cores is slow.
    EXPECT_TRUE(pumpUntil([&] { return delegate->done; }, std::chrono::seconds(120)));
    return delegate;
  }
  std::shared_ptr<CreatorDelegate> create(const std::vector<CarObjectPtr>& cars) {
    auto delegate = std::make_shared<CreatorDelegate>();
    auto creator =
        QMBulkCarCreator::initWithCarsUsernamePasswordServer(cars, kTestUser, kTestPassword, server.baseURL());
    creator->setDelegate(delegate);
    creator->startCreation();
    creator.reset();
    EXPECT_TRUE(pumpUntil([&] { return delegate->done; }));
    return delegate;
  }
  std::size_t jsonFiles(const CarObject& car) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(carFolder(car))) {
      n += entry.path().extension() == ".json" ? 1u : 0u;
    }
    return n;
  }
};

TEST_F(WorkerTest, AccountCreatorSendsOneRequestWithoutCredentials) {
  auto account = QMAccount::accountWithUsernamePasswordEmailAddress("new", "pw-new", "n@example.org");
  auto delegate = std::make_shared<AccountDelegate>();
  auto creator = QMAccountCreator::initWithAccount(account);
  creator->setDelegate(delegate);
  pumpFor(50ms);
  EXPECT_EQ(server.requestCount(), 0u) << "a creator that was not started sends nothing";
  creator->createAccount();
  ASSERT_TRUE(pumpUntil([&] { return delegate->done; }));
  EXPECT_EQ(delegate->steps, (Steps{"start", "finish"}));
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.target, "/api/v2/accounts/");
  EXPECT_FALSE(sent.header("Authorization"));

  server.enqueue(ScriptedReply::json(409, R"({"error":"taken"})"));
  auto refused = std::make_shared<AccountDelegate>();
  auto again = QMAccountCreator::initWithAccount(account);
  again->setDelegate(refused);
  again->createAccount();
  ASSERT_TRUE(pumpUntil([&] { return refused->done; }));
  EXPECT_EQ(refused->steps, (Steps{"start", "fail"}));

  auto none = std::make_shared<AccountDelegate>();
  auto empty = QMAccountCreator::initWithAccount(nullptr);
  empty->setDelegate(none);
  empty->createAccount();
  ASSERT_TRUE(pumpUntil([&] { return none->done; }));
  EXPECT_EQ(none->steps, (Steps{"fail"}));
}

TEST_F(WorkerTest, ThreeFilesAllAcceptedAreDeletedAndTheCarIsSynchronised) {
  auto car = addCar("Golf", true);
  std::vector<std::string> bodies = {uploadText(1), uploadText(2), uploadText(3)};
  for (const auto& body : bodies) addUploadFile(*car, body);
  car->setCurrentResponse(7);  // a previous run's counters
  auto d = upload({car});
  EXPECT_EQ(d->steps, (Steps{"start", "startCar Golf 3", "accepted Golf", "accepted Golf", "accepted Golf",
                             "finishCar Golf", "finish"}));
  EXPECT_EQ(car->currentResponse(), 3u);
  EXPECT_EQ(car->numResponses(), 3u);
  EXPECT_TRUE(car->isSynchronized());
  EXPECT_FALSE(car->syncInProgress());
  ASSERT_TRUE(car->lastUpload());
  EXPECT_EQ(jsonFiles(*car), 0u);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].target, "/api/v2/cars/" + *car->carID() + "/responses/");
    EXPECT_EQ(requests[i].body, bodies[i]) << "oldest file first";
  }
}

TEST_F(WorkerTest, CarWithoutFilesOnlyFinishesAndCarNotOnServerIsSkipped) {
  LogCapture log;
  auto empty = addCar("Empty", true);
  auto stranger = addCar("Stranger", false);
  addUploadFile(*stranger, uploadText(9));
  auto d = upload({stranger, empty});
  EXPECT_EQ(d->steps, (Steps{"start", "finishCar Empty", "finish"}));
  EXPECT_TRUE(empty->isSynchronized());
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(jsonFiles(*stranger), 1u);
  EXPECT_EQ(log.count("Car does not exist on server, but should"), 1u);
}

TEST_F(WorkerTest, SecondOfThreeRefusedStillSendsTheThirdAndKeepsTheFile) {
  auto car = addCar("Golf", true);
  addUploadFile(*car, uploadText(1));
  auto kept = addUploadFile(*car, uploadText(2));
  addUploadFile(*car, uploadText(3));
  server.enqueue(ScriptedReply::json(201, "{}"));
  server.enqueue(ScriptedReply::json(500, R"({"error":"disk full"})"));
  server.enqueue(ScriptedReply::empty(204));
  auto d = upload({car});
  EXPECT_EQ(d->steps, (Steps{"start", "startCar Golf 3", "accepted Golf", "refused Golf", "accepted Golf",
                             "finishCar Golf", "finish"}));
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_EQ(jsonFiles(*car), 1u);
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(car->isSynchronized());
  EXPECT_EQ(car->currentResponse(), 2u);
}

TEST_F(WorkerTest, DroppedConnectionMidUploadLeavesTheFile) {
  auto car = addCar("Golf", true);
  auto path = addUploadFile(*car, uploadText(12, 2000));
  ScriptedReply drop;
  drop.dropAfterBodyBytes = 1000;
  server.enqueue(drop);
  auto d = upload({car});
  EXPECT_EQ(d->steps, (Steps{"start", "startCar Golf 1", "refused Golf", "finishCar Golf", "finish"}));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(car->isSynchronized());

  // And with the network off altogether.
  switchNetworkOff();
  auto off = upload({car});
  EXPECT_EQ(off->steps, (Steps{"start", "startCar Golf 1", "refused Golf", "finishCar Golf", "finish"}));
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(WorkerTest, EmptyListsOnlyFail) {
  EXPECT_EQ(upload({})->steps, (Steps{"fail"}));
  EXPECT_EQ(create({})->steps, (Steps{"fail"}));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WorkerTest, CancelledUploadStopsBeforeTheNextFile) {
  auto car = addCar("Golf", true);
  addUploadFile(*car, uploadText(1));
  addUploadFile(*car, uploadText(2));
  auto delegate = std::make_shared<UploadDelegate>();
  auto uploader =
      QMBulkResponseUploader::initWithCarsUsernamePasswordServer({car}, kTestUser, kTestPassword, server.baseURL());
  uploader->setDelegate(delegate);
  uploader->cancelUpload();
  uploader->startUpload();
  ASSERT_TRUE(pumpUntil([&] { return delegate->done; }));
  EXPECT_EQ(delegate->steps, (Steps{"start", "cancel", "finishCar Golf", "finish"}));
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(jsonFiles(*car), 2u);
}

// A stop while a request hangs: the request is aborted, the run reports cancel and
// every file stays exactly as it was.
TEST_F(WorkerTest, CancelAbortsTheRequestInProgress) {
  ScriptedReply hanging = ScriptedReply::json(201, "{}");
  hanging.delay = 60s;
  auto car = addCar("Golf", true);
  auto first = addUploadFile(*car, uploadText(1));
  auto second = addUploadFile(*car, uploadText(2));
  server.enqueue(hanging);
  auto uploads = std::make_shared<UploadDelegate>();
  auto uploader =
      QMBulkResponseUploader::initWithCarsUsernamePasswordServer({car}, kTestUser, kTestPassword, server.baseURL());
  uploader->setDelegate(uploads);
  uploader->startUpload();
  ASSERT_TRUE(server.waitForRequests(1));
  uploader->cancelUpload();
  ASSERT_TRUE(pumpUntil([&] { return uploads->done; }));
  EXPECT_EQ(uploads->steps, (Steps{"start", "startCar Golf 2", "cancel", "finishCar Golf", "finish"}));
  auto bytesOf = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  EXPECT_EQ(readFile(first), bytesOf(uploadText(1)));
  EXPECT_EQ(readFile(second), bytesOf(uploadText(2)));
  EXPECT_FALSE(car->isSynchronized());

  server.enqueue(hanging);
  auto fresh = addCar("Polo", false);
  auto creations = std::make_shared<CreatorDelegate>();
  auto creator = QMBulkCarCreator::initWithCarsUsernamePasswordServer({fresh}, kTestUser, kTestPassword, server.baseURL());
  creator->setDelegate(creations);
  creator->startCreation();
  ASSERT_TRUE(server.waitForRequests(2));
  creator->cancelCreation();
  ASSERT_TRUE(pumpUntil([&] { return creations->done; }));
  EXPECT_EQ(creations->steps, (Steps{"start", "cancel"}));
  EXPECT_FALSE(fresh->existsOnServer());

  server.enqueue(hanging);
  auto accounts = std::make_shared<AccountDelegate>();
  auto account = QMAccountCreator::initWithAccount(QMAccount::accountWithUsernamePasswordEmailAddress("n", "p", "e"));
  account->setDelegate(accounts);
  account->createAccount();
  ASSERT_TRUE(server.waitForRequests(3));
  account->cancelCreation();
  ASSERT_TRUE(pumpUntil([&] { return accounts->done; }));
  EXPECT_EQ(accounts->steps, (Steps{"start", "cancel"}));
}

TEST_F(WorkerTest, StalledUploadEndsAtItsDeadlineAndKeepsTheFile) {
  shortenDeadlines(300ms);
  ScriptedReply stalled = ScriptedReply::json(201, "{}");
  stalled.delay = 60s;
  server.enqueue(stalled);
  auto car = addCar("Golf", true);
  auto path = addUploadFile(*car, uploadText(1));
  auto d = upload({car});
  EXPECT_EQ(d->steps, (Steps{"start", "startCar Golf 1", "refused Golf", "finishCar Golf", "finish"}));
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Any status outside 2xx is a refusal, with or without a body, in every worker.
TEST_F(WorkerTest, EveryRefusalWithoutABodyIsAFailure) {
  auto car = addCar("Golf", true);
  auto path = addUploadFile(*car, uploadText(1));
  for (int status : {500, 404, 302}) {
    SCOPED_TRACE(status);
    server.enqueue(ScriptedReply::empty(status));
    EXPECT_EQ(upload({car})->steps, (Steps{"start", "startCar Golf 1", "refused Golf", "finishCar Golf", "finish"}));
    EXPECT_TRUE(std::filesystem::exists(path));
    server.enqueue(ScriptedReply::empty(status));
    EXPECT_EQ(create({addCar("Polo", false)})->steps, (Steps{"start", "refused", "finish"}));
  }
}

TEST_F(WorkerTest, DamagedUploadFilesAreSetAsideOnceAndNeverSent) {
  LogCapture log;
  auto car = addCar("Golf", true);
  std::string good = uploadText(1);
  std::vector<std::string> damaged = {"not json at all", "[1,2,3]", good.substr(0, good.size() / 2),
                                      R"([{"scanTool":"x"}])", "{}"};
  std::vector<std::filesystem::path> paths;
  for (const auto& text : damaged) paths.push_back(addUploadFile(*car, text));
  addUploadFile(*car, good);
  addUploadFile(*car, "[]");  // an empty flush is a list of replies too
  auto d = upload({car});
  Steps expected = {"start"};
  expected.insert(expected.end(), damaged.size(), "setAside Golf");
  for (const char* step : {"startCar Golf 2", "accepted Golf", "accepted Golf", "finishCar Golf", "finish"}) {
    expected.push_back(step);
  }
  EXPECT_EQ(d->steps, expected);
  ASSERT_EQ(d->setAside.size(), damaged.size());
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_FALSE(std::filesystem::exists(paths[i]));
    EXPECT_EQ(d->setAside[i], paths[i].string() + ".unreadable");
    EXPECT_EQ(readFile(d->setAside[i]), Bytes(damaged[i].begin(), damaged[i].end())) << "kept as it was";
  }
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, good);
  EXPECT_TRUE(car->isSynchronized()) << "a set-aside file no longer waits";
  EXPECT_EQ(log.count("is not a list of replies"), damaged.size());

  // Reported once: the next run finds nothing to set aside or send.
  EXPECT_EQ(upload({car})->steps, (Steps{"start", "finishCar Golf", "finish"}));
  EXPECT_EQ(server.requestCount(), 2u);
}

// A file beyond what is read ahead waits for its turn and goes unchanged; the files after
// it are still judged ahead.
TEST_F(WorkerTest, AFileBeyondWhatIsReadAheadIsReadInItsTurn) {
  auto car = addCar("Golf", true);
  const std::string small = uploadText(1);
  const std::string large = uploadText(2, QMBulkResponseUploader::kBytesJudgedAhead / (small.size() - 2) + 1);
  ASSERT_GT(large.size(), QMBulkResponseUploader::kBytesJudgedAhead);
  addUploadFile(*car, small);
  addUploadFile(*car, large);
  addUploadFile(*car, "[1,2,3]");
  auto d = upload({car});
  EXPECT_EQ(d->steps,
            (Steps{"start", "setAside Golf", "startCar Golf 2", "accepted Golf", "accepted Golf", "finishCar Golf", "finish"}));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, small);
  EXPECT_TRUE(requests[1].body == large) << "the large file, unchanged";
  EXPECT_EQ(jsonFiles(*car), 0u);
}

TEST_F(WorkerTest, CreatorSendsBothCarsInOneRequest) {
  auto first = addCar("Golf", false);
  auto second = addCar("Polo", false);
  auto d = create({first, second});
  EXPECT_EQ(d->steps, (Steps{"start", "created", "finish"}));
  EXPECT_EQ(d->carsReported, 2u);
  EXPECT_TRUE(first->existsOnServer());
  EXPECT_TRUE(second->existsOnServer());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/v2/cars/");
  auto body = nlohmann::json::parse(requests[0].body);
  ASSERT_TRUE(body.is_array());
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0]["car_id"], *first->carID());
  EXPECT_EQ(body[1]["name"], "Polo");

  server.enqueue(ScriptedReply::json(401, R"({"error":"who?"})"));
  auto third = addCar("Up", false);
  auto refused = create({third});
  EXPECT_EQ(refused->steps, (Steps{"start", "refused", "finish"}));
  EXPECT_FALSE(third->existsOnServer());
}

TEST_F(WorkerTest, DelegateThatWentAwayIsNotCalled) {
  auto car = addCar("Golf", true);
  addUploadFile(*car, uploadText(1));
  auto delegate = std::make_shared<UploadDelegate>();
  std::weak_ptr<UploadDelegate> watch = delegate;
  auto uploader =
      QMBulkResponseUploader::initWithCarsUsernamePasswordServer({car}, kTestUser, kTestPassword, server.baseURL());
  uploader->setDelegate(delegate);
  uploader->startUpload();
  delegate.reset();
  ASSERT_TRUE(server.waitForRequests(1));
  pumpFor(300ms);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(jsonFiles(*car), 1u) << "nobody accepted the file, so it stays";
}

TEST(QMAccount, JsonStopsAtTheFirstAbsentMemberAndThePasswordStaysOutOfTheArchive) {
  TemporaryHome home;
  EXPECT_EQ(QMAccount("u", "p", "e").proxyForJson().dump(), R"({"username":"u","password":"p","emailAddress":"e"})");
  EXPECT_EQ(QMAccount("u", "p", std::nullopt).proxyForJson().dump(), R"({"username":"u","password":"p"})");
  EXPECT_EQ(QMAccount(std::nullopt, "p", "e").proxyForJson().dump(), "{}");

  QMAccount account("someone", "archive-secret-xyz", "s@example.org");
  account.setExistsOnServer(true);
  KeyedArchive archive;
  account.encodeWithCoder(archive);
  Bytes bytes = archive.serialize();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("archive-secret-xyz"), std::string::npos);
  auto back = QMAccount::initWithCoder(*KeyedArchive::parse(bytes));
  EXPECT_EQ(back->username(), "someone");
  EXPECT_EQ(back->password(), "archive-secret-xyz");
  EXPECT_EQ(back->emailAddress(), "s@example.org");
  EXPECT_TRUE(back->existsOnServer());
}

}  // namespace
