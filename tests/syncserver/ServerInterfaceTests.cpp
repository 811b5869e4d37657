// The REST interface as the server answers it, on SQLite and on PostgreSQL: bad requests
// refused with the right status and an "error" text, changing nothing; retries and
// repeated cars kept once, also through a second server process on the same database;
// failed logins held off per address.
#include <gtest/gtest.h>

#include <future>

#include <nlohmann/json.hpp>

#include "tests/syncserver/SyncServerFixture.h"

namespace {

// Each test starts on a server of its own that holds two users, one car for each and one upload of
// three replies, so rows() begins with 2 users, 2 cars, 2 car ids, 1 upload and 3 replies. The
// counts expected in the tests build on that.
class ServerInterface : public SyncServerTest, public ::testing::WithParamInterface<StoreEngine> {
 protected:
  ServerInterface() : SyncServerTest(GetParam()) {}
  void SetUp() override {
    SyncServerTest::SetUp();
    // GTEST_SKIP ends only the base class's SetUp, so the skip has to be asked for here. Without
    // this line the requests below would go to a server that was not started.
    if (IsSkipped()) return;
    createAccount("ann", "pw-ann");
    createAccount("bob", "pw-bob");
    ASSERT_EQ(send("POST", "/v2/cars/", R"([{"car_id":"ann-car","name":"Golf","year":"2009"}])", "ann:pw-ann").status, 201);
    ASSERT_EQ(send("POST", "/v2/cars/", R"([{"car_id":"bob-car","name":"Polo"}])", "bob:pw-bob").status, 201);
    ASSERT_EQ(send("POST", "/v2/cars/ann-car/responses/", uploadText(12), "ann:pw-ann").status, 201);
  }
};

TEST_P(ServerInterface, BadRequestsAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    std::string method, path, body;
    std::optional<std::string> credentials;
    int status;
    SyncServerTest::Headers headers = {};
  };
  const std::string ann = "ann:pw-ann";
  // The brackets balance, so this is well-formed JSON 100 levels deep and differs from the
  // malformed bodies in its depth alone.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // 17u << 20 is 17,825,792 bytes, or 17 MiB of spaces, for the case that expects 413.
  const std::string huge(17u << 20, ' ');
  // A case with std::nullopt sends no Authorization header at all, while "ann:wrong" sends one
  // that must not match. In the case of another user's car id, the first car of the list would be
  // acceptable alone; the unchanged rows show that a refused list is dropped whole.
  const Case cases[] = {
      {"malformed account JSON", "POST", "/v2/accounts/", "[{\"username\":", std::nullopt, 400},
      {"account not in a list", "POST", "/v2/accounts/", R"({"username":"cy","password":"p"})", std::nullopt, 400},
      {"account nested too deep", "POST", "/v2/accounts/", deep, std::nullopt, 400},
      {"user name with a colon", "POST", "/v2/accounts/", R"([{"username":"c:y","password":"p"}])", std::nullopt, 400},
      {"user name with a control character", "POST", "/v2/accounts/", R"([{"username":"c\ny","password":"p"}])",
       std::nullopt, 400},
      {"user name taken", "POST", "/v2/accounts/", R"([{"username":"ann","password":"other"}])", std::nullopt, 409},
      {"car list without credentials", "GET", "/v2/cars/", "", std::nullopt, 401},
      {"car list with the wrong password", "GET", "/v2/cars/", "", "ann:wrong", 401},
      {"SQL in the user name", "GET", "/v2/cars/", "", "ann' OR '1'='1:x", 401},
      {"malformed cars JSON", "POST", "/v2/cars/", "[{", ann, 400},
      {"car without an id", "POST", "/v2/cars/", R"([{"name":"Up"}])", ann, 400},
      {"car id with a slash", "POST", "/v2/cars/", R"([{"car_id":"../../etc","name":"Up"}])", ann, 400},
      {"a car name that is a number", "POST", "/v2/cars/", R"([{"car_id":"n1","name":7}])", ann, 400},
      {"another user's car id", "POST", "/v2/cars/", R"([{"car_id":"new-one"},{"car_id":"bob-car"}])", ann, 409},
      {"upload to another user's car", "POST", "/v2/cars/bob-car/responses/", uploadText(1), ann, 404},
      {"upload to an unknown car", "POST", "/v2/cars/'%3B%20DROP%20TABLE%20cars%3B--/responses/", uploadText(1), ann, 404},
      {"upload through the path", "POST", "/v2/cars/..%2F..%2Fetc/responses/", uploadText(1), ann, 404},
      {"upload that is not an upload file", "POST", "/v2/cars/ann-car/responses/", R"({"pid":1})", ann, 400},
      {"upload without credentials", "POST", "/v2/cars/ann-car/responses/", uploadText(1), std::nullopt, 401},
      {"upload too large", "POST", "/v2/cars/ann-car/responses/", huge, ann, 413},
      {"upload without a length", "POST", "/v2/cars/ann-car/responses/", uploadText(1), ann, 411,
       {{"Transfer-Encoding", "chunked"}}},
      {"compressed upload", "POST", "/v2/cars/ann-car/responses/", uploadText(1), ann, 415,
       {{"Content-Encoding", "gzip"}}},
      {"unknown resource", "GET", "/v2/trips/", "", ann, 404},
      {"method not allowed", "DELETE", "/v2/accounts/", "", ann, 405},
  };
  // One snapshot serves the whole table because no case may change a row. Comparing after each
  // request, and not once at the end, lets a failure name the case that wrote something.
  const TableRows before = rows();
  for (const auto& c : cases) {
    auto reply = send(c.method, c.path, c.body, c.credentials, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body << reply.error;
    // With exceptions turned off, a body that is not JSON becomes a discarded value. is_object()
    // is then false and the check fails with the body in its message, where a throw would end the
    // loop.
    auto json = nlohmann::json::parse(reply.body, nullptr, false);
    EXPECT_TRUE(json.is_object() && json.contains("error") && json["error"].is_string()) << c.what << ": " << reply.body;
    EXPECT_EQ(rows(), before) << c.what;
  }
  // Needs no credentials, and shows that the server still answers after the refused requests.
  EXPECT_EQ(send("GET", "/health").body, R"({"status":"ok"})");
  // The cases sent this password many times in Authorization headers. Neither the decoded password
  // nor the "Basic " that starts such a header's value may be in the log.
  EXPECT_EQ(serverLog().find("pw-ann"), std::string::npos);
  EXPECT_EQ(serverLog().find("Basic "), std::string::npos);
}

TEST_P(ServerInterface, TextsWithMetacharactersAreKeptAsTheyAre) {
  const std::string name = "Robert'); DROP TABLE cars;-- ../../etc/passwd %s \\";
  // dump() escapes the quotes and backslashes for JSON, so what reaches the server is a valid list
  // of one car and the odd characters are plain text in its fields.
  nlohmann::json car = nlohmann::json::array({{{"car_id", "x' OR 1=1 --"}, {"name", name}, {"model", "\"; rm -rf /"}}});
  ASSERT_EQ(send("POST", "/v2/cars/", car.dump(), "ann:pw-ann").status, 201);
  auto list = nlohmann::json::parse(send("GET", "/v2/cars/", "", "ann:pw-ann").body);
  auto cars = list["cars"]["car"];
  // ann-car from SetUp comes first and the new car second, which is why the checks below read
  // index 1.
  ASSERT_EQ(cars.size(), 2u) << list;
  EXPECT_EQ(cars[1]["car_id"], "x' OR 1=1 --");
  EXPECT_EQ(cars[1]["name"], name);
  EXPECT_EQ(cars[1]["model"], "\"; rm -rf /");
  // The id goes into the path percent-encoded: %20 stands for each space, and the server has to
  // decode it to find the car stored under "x' OR 1=1 --".
  EXPECT_EQ(send("POST", "/v2/cars/x'%20OR%201=1%20--/responses/", uploadText(5), "ann:pw-ann").status, 201);
  // One upload from SetUp and the one just sent.
  EXPECT_EQ(rows().uploads, 2);
}

TEST_P(ServerInterface, ARetriedUploadAndARepeatedCarAreKeptOnce) {
  const TableRows before = rows();
  // SetUp has already sent exactly this text, as uploadText() gives the same text for the same
  // PID. A stored upload answers 201, a known one 200.
  auto retry = send("POST", "/v2/cars/ann-car/responses/", uploadText(12), "ann:pw-ann");
  EXPECT_EQ(retry.status, 200) << retry.body;
  EXPECT_EQ(rows(), before);
  // The same file for another car is that car's.
  ASSERT_EQ(send("POST", "/v2/cars/bob-car/responses/", uploadText(12), "bob:pw-bob").status, 201);
  EXPECT_EQ(rows().uploads, before.uploads + 1);

  // The same car sent again, and under a new id from a second phone: one car with both ids.
  ASSERT_EQ(send("POST", "/v2/cars/", R"([{"car_id":"ann-car","name":"Golf","year":"2009"}])", "ann:pw-ann").status, 201);
  ASSERT_EQ(send("POST", "/v2/cars/", R"([{"car_id":"ann-phone-2","name":"Golf","year":"2009"}])", "ann:pw-ann").status,
            201);
  // Name and year make the second phone's car the same as the first. Sending ann-car again adds
  // nothing, and ann-phone-2 adds one id to the existing car: cars + 0, car ids + 1.
  EXPECT_EQ(rows().cars, before.cars);
  EXPECT_EQ(rows().carIDs, before.carIDs + 1);
  // The second id leads to the same car, so the upload that SetUp sent under ann-car is already
  // known here and answers 200.
  EXPECT_EQ(send("POST", "/v2/cars/ann-phone-2/responses/", uploadText(12), "ann:pw-ann").status, 200);
  // The list shows the car once, under its first id, and gives the make and model that were not
  // sent as empty texts.
  EXPECT_EQ(send("GET", "/v2/cars/", "", "ann:pw-ann").body,
            R"({"cars":{"car":[{"car_id":"ann-car","name":"Golf","year":"2009","make":"","model":""}]}})");
}

TEST_P(ServerInterface, ARestartedServerKeepsItsPortAndDatabase) {
  const int before = port();
  const TableRows held = rows();
  restart();
  // restart() does not write the server URL into the settings again, so the URL stored there stays
  // right only while the port is the same.
  EXPECT_EQ(port(), before);
  EXPECT_EQ(send("GET", "/v2/cars/", "", "ann:pw-ann").status, 200);
  EXPECT_EQ(rows(), held);
}

TEST_P(ServerInterface, FailedLoginsAndSignupsAreHeldOffPerAddress) {
  createAccount("cy", "pw-cy");  // never logged in: no remembered login lets it through
  // Five wrong passwords are still answered with 401; the sixth request gets 429 although its
  // password is right.
  for (int attempt = 0; attempt < 5; ++attempt) EXPECT_EQ(send("GET", "/v2/cars/", "", "cy:wrong").status, 401);
  auto held = send("GET", "/v2/cars/", "", "cy:pw-cy");
  EXPECT_EQ(held.status, 429) << held.body;
  EXPECT_NE(held.body.find("too many failed attempts"), std::string::npos);
  EXPECT_EQ(send("GET", "/v2/cars/", "", "ann:pw-ann").status, 200);  // logged in before the failures

  // Counts the 409 answers for a taken name until another status ends the loop. The test asks only
  // that this happens before 30 attempts and does not fix the exact limit.
  int signups = 0;
  for (; signups < 30 && send("POST", "/v2/accounts/", R"([{"username":"ann","password":"x"}])").status == 409; ++signups) {
  }
  EXPECT_LT(signups, 30);
  // "dee" is a free name, so this refusal comes from the hold-off and not from a name conflict.
  EXPECT_EQ(send("POST", "/v2/accounts/", R"([{"username":"dee","password":"x"}])").status, 429);
  // ann, bob and cy; dee was not made.
  EXPECT_EQ(rows().users, 3);
}

TEST_P(ServerInterface, TwoServersOnOneDatabaseKeepEachCarAndUploadOnce) {
  const int other = startAnother();
  // startAnother() gives 0 when the second server did not start, and without it the requests below
  // would have nowhere to go.
  ASSERT_NE(other, 0);
  const TableRows before = rows();
  // The account made on the first server logs in on the second.
  EXPECT_EQ(sendTo(other, "GET", "/v2/cars/", "", "ann:pw-ann").body, send("GET", "/v2/cars/", "", "ann:pw-ann").body);

  // Both servers at once: the same new car and the same new upload through each, many times.
  const std::string car = R"([{"car_id":"ann-van","name":"Van","year":"2015"}])";
  const std::string upload = uploadText(13);
  std::vector<std::future<std::pair<int, int>>> clients;
  // Even clients use the first server and odd ones the second, four each.
  for (int client = 0; client < 8; ++client) {
    int port = client % 2 == 0 ? this->port() : other;
    // std::launch::async gives each client a thread of its own. The futures it returns wait for
    // their threads when destroyed, so the captured this outlives the clients even if the test
    // ends early.
    clients.push_back(std::async(std::launch::async, [this, port, car, upload] {
      // The car goes first because an upload to an unknown car answers 404. Sending a car that
      // another client has already made still answers 201.
      int created = sendTo(port, "POST", "/v2/cars/", car, "ann:pw-ann").status;
      int stored = sendTo(port, "POST", "/v2/cars/ann-van/responses/", upload, "ann:pw-ann").status;
      return std::pair{created, stored};
    }));
  }
  int firstStores = 0;
  for (auto& client : clients) {
    auto [created, stored] = client.get();
    EXPECT_EQ(created, 201);
    EXPECT_TRUE(stored == 201 || stored == 200) << stored;
    // The comparison counts as 0 or 1, so this adds up the clients whose upload was new.
    firstStores += stored == 201;
  }
  // Of the eight identical uploads one gets 201 and the other seven 200, whichever server took
  // them.
  EXPECT_EQ(firstStores, 1);
  // A retry of the first upload, through the other server.
  EXPECT_EQ(sendTo(other, "POST", "/v2/cars/ann-car/responses/", uploadText(12), "ann:pw-ann").status, 200);

  TableRows after = rows();
  EXPECT_EQ(after.cars, before.cars + 1);
  EXPECT_EQ(after.carIDs, before.carIDs + 1);
  EXPECT_EQ(after.uploads, before.uploads + 1);
  // uploadText(13) holds three replies with one decoded value each. The car, its id, the upload
  // and these rows are added once in spite of eight clients, and the retry for ann-car adds
  // nothing.
  EXPECT_EQ(after.replies, before.replies + 3);
  EXPECT_EQ(after.measurements, before.measurements + 3);
  // The bodies come ordered by id, so the last is the new upload, kept byte for byte as it was
  // sent.
  EXPECT_EQ(uploadBodies().back(), upload);
}

// Runs each TEST_P above once on SQLite and once on PostgreSQL; engineName() supplies the ending
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ServerInterface, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgresql),
                         engineName);

}  // namespace
