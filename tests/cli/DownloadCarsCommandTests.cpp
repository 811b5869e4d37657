// drivanta-cli download-cars (and the account it needs), run as a user runs it, against a
// temporary home and the local HTTPS server.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/cli/CliTestSupport.h"

namespace {

TEST_F(CliTest, DownloadCarsAndAccountCreation) {
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  server.enqueue(ScriptedReply::json(
      200, R"({"cars":{"car":[{"name":"Golf","year":"2009","make":"VW","model":"Golf"},{"name":"Up"}]}})"));
  auto list = cli({"download-cars", "--server", serverOption()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "Golf\t2009\tVW\tGolf\nUp\t\t\t\n");
  EXPECT_EQ(server.requests().at(0).target, "/api/v2/cars/");

  server.enqueue(ScriptedReply::json(200, R"({"error":"Account suspended"})"));
  auto refused = cli({"download-cars", "--server", serverOption()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Account suspended"), std::string::npos);

  server.enqueue(ScriptedReply::json(409, R"({"error":"taken"})"));
  auto taken = cli({"account", "create", "--user", "someone", "--email", "s@example.org", "--server", serverOption()},
                   "new-pass\n");
  EXPECT_EQ(taken.status, 1);
  EXPECT_NE(taken.err.find("user name already in use"), std::string::npos) << taken.err;
  auto sent = server.requests().back();
  EXPECT_EQ(sent.target, "/api/v2/accounts/");
  EXPECT_FALSE(sent.header("Authorization"));

  server.enqueue(ScriptedReply::empty(201));
  auto created = cli({"account", "create", "--user", "other", "--email", "o@example.org", "--server", serverOption()},
                     "new-pass\n");
  EXPECT_EQ(created.status, 0) << created.err;

  auto plain = cli({"download-cars", "--server", "http://127.0.0.1:1/api"});
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.err.find("https"), std::string::npos);
}

// A car name from the server that would retitle the terminal, clear it and forge a line
// is shown with visible escapes; the JSON output escapes it as JSON does.
TEST_F(CliTest, DownloadCarsShowsTheServersTextWithoutObeyingIt) {
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  const std::string reply =
      R"({"cars":{"car":[{"name":"\u001b]0;owned\u0007\u001b[2JGolf\nforged line","year":"2009","make":"VW","model":"Golf"}]}})";
  server.enqueue(ScriptedReply::json(200, reply));
  auto text = cli({"download-cars", "--server", serverOption()});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "\\x1B]0;owned\\x07\\x1B[2JGolf\\nforged line\t2009\tVW\tGolf\n");

  server.enqueue(ScriptedReply::json(200, reply));
  auto json = cli({"download-cars", "--json", "--server", serverOption()});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
  auto cars = nlohmann::json::parse(json.out);
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0]["name"], "\x1B]0;owned\a\x1B[2JGolf\nforged line");
  EXPECT_EQ(cars[0]["model"], "Golf");

  server.enqueue(ScriptedReply::json(200, R"({"error":"Account suspended"})"));
  auto refused = cli({"download-cars", "--json", "--server", serverOption()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(nlohmann::json::parse(refused.out), nlohmann::json({{"event", "failed"}, {"reason", "Account suspended"}}));
}

TEST_F(CliTest, ADeeplyNestedReplyIsRefusedWithAMessage) {
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  server.enqueue(ScriptedReply::json(200, "{\"error\":" + std::string(500000, '[') + std::string(500000, ']') + "}"));
  auto list = cli({"download-cars", "--server", serverOption(), "--verbose"});
  EXPECT_EQ(list.status, 1) << list.err.substr(0, 2000);
  EXPECT_NE(list.err.find("The server's reply is refused: nested deeper than"), std::string::npos)
      << list.err.substr(0, 2000);
}

}  // namespace
