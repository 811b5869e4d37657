// The car list reply as the window's download and drivanta-cli download-cars both read it.
#include <gtest/gtest.h>

#include "server/CarListReply.h"
#include "server/QMServerResponse.h"

namespace {

using Outcome = CarListReply::Outcome;

CarListReply replyOf(int status, const std::string& body) {
  auto response = QMServerResponse::initWithHTTPResponse(
      HttpReplyHead(status, {{"Content-Type", "application/json"}}, "https://127.0.0.1/api/v2/cars/"));
  response->parseResponseSynchronous(Bytes(body.begin(), body.end()));
  return readCarListReply(response.get());
}

TEST(CarListReply, TheErrorMemberComesFirstThenTheStatusThenTheList) {
  const struct {
    const char* label;
    int status;
    std::string body;
    Outcome outcome;
    std::string serverError;
  } cases[] = {
      {"error text", 200, R"({"error": "Account locked", "cars": {"car": [{"name": "A"}]}})", Outcome::ServerError,
       "Account locked"},
      {"error on a refusal", 403, R"({"error": "Account locked"})", Outcome::ServerError, "Account locked"},
      {"error that is no text", 200, R"({"error": {"code": 7}})", Outcome::ServerError, R"({"code":7})"},
      {"null error beside a list", 200, R"({"error": null, "cars": {"car": [{"name": "A"}]}})", Outcome::Cars, ""},
      {"refused without a body", 500, "", Outcome::Refused, ""},
      {"one car, not a list", 200, R"({"cars": {"car": {"name": "Lonely"}}})", Outcome::NoCars, ""},
      {"an empty list", 200, R"({"cars": {"car": []}})", Outcome::NoCars, ""},
      {"no car objects", 200, R"({"cars": {"car": [1, "two", null]}})", Outcome::NoCars, ""},
      {"not json", 200, "{not json", Outcome::NoCars, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto reply = replyOf(c.status, c.body);
    EXPECT_EQ(reply.outcome, c.outcome);
    EXPECT_EQ(reply.serverError, c.serverError);
    EXPECT_EQ(reply.statusCode, c.outcome == Outcome::Refused ? c.status : 0);
  }
  EXPECT_EQ(readCarListReply(nullptr).outcome, Outcome::NoCars);
}

TEST(CarListReply, TextsAreStringsOrNumbersAndOnlyACanonicalIdIsKept) {
  const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  auto reply = replyOf(200, R"({"cars": {"car": [
      {"name": "Golf", "year": 2009, "make": true, "model": {"a": 1}, "car_id": ")" + id + R"("},
      "skipped",
      {"name": null, "year": "2012", "car_id": "0f8fad5b-d9cb-469f-a165-70867728950e"}]}})");
  ASSERT_EQ(reply.outcome, Outcome::Cars);
  ASSERT_EQ(reply.cars.size(), 2u);
  const auto& golf = reply.cars[0];
  EXPECT_EQ(golf.name, "Golf");
  EXPECT_EQ(golf.year, "2009");
  EXPECT_EQ(golf.make, std::nullopt);
  EXPECT_EQ(golf.model, std::nullopt);
  EXPECT_EQ(golf.carID, id);
  const auto& second = reply.cars[1];
  EXPECT_EQ(second.name, std::nullopt);
  EXPECT_EQ(second.year, "2012");
  EXPECT_EQ(second.carID, std::nullopt) << "lower case is not the canonical form";
}

}  // namespace
