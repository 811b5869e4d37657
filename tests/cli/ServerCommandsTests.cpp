// What drivanta-cli account, sync and download-cars share, against a temporary home and the
// local HTTPS server: stop signals, and the failures they name.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "storage/CarObjectCacheManager.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// A stop signal while the server hangs: each command ends soon (long before the
// server would answer) with status 128 + the signal (130 for Ctrl-C) and "interrupted",
// and no file has changed.
TEST_F(CliTest, StopSignalsEndServerCommandsWithInterrupted) {
  auto known = addCar("Golf", true);
  auto fresh = addCar("Polo", false);
  auto first = addUploadFile(*known, uploadText(1));
  auto second = addUploadFile(*fresh, uploadText(2));
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  auto settings = settingsText();

  struct Case {
    std::vector<std::string> args;
    std::string input;
    int signal;
    std::size_t answeredFirst;  // requests answered before the one that hangs
  } cases[] = {
      {{"sync"}, "", SIGTERM, 0},  // hangs creating Polo
      {{"sync"}, "", SIGINT, 2},   // Polo created, Golf's file sent, Polo's hangs
      {{"download-cars"}, "", SIGTERM, 0},
      {{"account", "create", "--user", "u", "--email", "u@example.org"}, "new-pass\n", SIGINT, 0},
  };
  std::size_t requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.signal));
    for (std::size_t i = 0; i < c.answeredFirst; ++i) server.enqueue(ScriptedReply::json(201, "{}"));
    server.enqueue(hangingReply());
    auto child = startCli(c.args, c.input);
    requests += c.answeredFirst + 1;
    ASSERT_TRUE(server.waitForRequests(requests));
    child->signal(c.signal);
    auto status = child->wait(std::chrono::seconds(20));  // the server would hang for 60 s
    ASSERT_TRUE(status) << "still running after the stop signal";
    EXPECT_EQ(*status, 128 + c.signal) << child->standardError();
    EXPECT_NE(child->standardError().find("interrupted"), std::string::npos) << child->standardError();
    if (requests < 3) {
      EXPECT_EQ(fileText(first), uploadText(1));  // accepted (and deleted) in the second case
    }
    EXPECT_EQ(fileText(second), uploadText(2));
    EXPECT_EQ(settingsText(), settings);
  }
  EXPECT_FALSE(std::filesystem::exists(first)) << "the file the server accepted before the stop";
}

TEST_F(CliTest, FailuresAreNamedAndRefusalsWithoutABodyAreNeverSuccess) {
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  server.enqueue(ScriptedReply::empty(500));
  auto account = cli({"account", "create", "--user", "u", "--email", "u@example.org", "--server", serverOption()},
                     "new-pass\n");
  EXPECT_EQ(account.status, 1);
  EXPECT_NE(account.err.find("the server refused the account (500 internal server error)"), std::string::npos)
      << account.err;
  EXPECT_EQ(account.out.find("created"), std::string::npos);

  server.enqueue(ScriptedReply::empty(503));
  auto list = cli({"download-cars", "--server", serverOption()});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find("the server refused the car list (503 service unavailable)"), std::string::npos) << list.err;

  auto fresh = addCar("Polo", false);
  auto damaged = addUploadFile(*fresh, "[{\"cut");
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  server.enqueue(ScriptedReply::empty(500));
  auto refused = cli({"sync", "--server", serverOption()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("synchronised 0 of 1 cars: the server refused the new cars (500 internal server error); "
                             "left: Polo (not on the server)"),
            std::string::npos)
      << refused.out;

  // Created now; the damaged file is set aside and reported once, and the car is done.
  auto synced = cli({"sync", "--server", serverOption()});
  EXPECT_EQ(synced.status, 0) << synced.err;
  EXPECT_NE(synced.out.find("synchronised 1 of 1 cars; set aside as unreadable: " + damaged.string() + ".unreadable"),
            std::string::npos)
      << synced.out;
  auto again = cli({"sync", "--server", serverOption()});
  EXPECT_EQ(again.out, "synchronised 1 of 1 cars\n");
}

}  // namespace
