// A car list rebuilt from the car folders, synchronised by drivanta-cli against the
// local HTTPS server: the recovered car is created again and none of its files is lost.
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "storage/CarObjectCacheManager.h"
#include "tests/platform/NoSessionBus.h"
#include "tests/server/ServerTestFixture.h"
#include "tests/support/ChildProcess.h"

namespace {

std::size_t occurrences(const std::string& text, const std::string& fragment) {
  std::size_t count = 0;
  for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
  return count;
}

class RecoveredCarSyncTest : public ServerTest {
 protected:
  ProgramResult cli(const std::vector<std::string>& args, const std::string& input = "") {
    return runProgram(DRIVANTA_CLI_PROGRAM, args, home.root(), input);
  }

  NoSessionBus noBus{home.root()};  // the program must never reach the user's real keyring
};

TEST_F(RecoveredCarSyncTest, ARecoveredCarIsCreatedAgainAndItsFilesAreUploaded) {
  auto car = addCar("Golf", true);
  auto first = addUploadFile(*car, uploadText(0x0C));
  auto second = addUploadFile(*car, uploadText(0x0D));
  ASSERT_TRUE(CarObjectCacheManager::defaultCacheManager().persistArchive());
  ASSERT_TRUE(writeFileAtomically(home.documents() / "CarObjectsArchive.ar", std::string("damaged")));
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);

  server.enqueue(ScriptedReply::json(201, "{}"));  // the car, created again
  server.enqueue(ScriptedReply::json(201, "{}"));
  server.enqueue(ScriptedReply::json(201, "{}"));
  auto run = cli({"sync", "--server", server.baseURL(), "--verbose"});  // the log lines on standard error
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("synchronised 1 of 1 cars"), std::string::npos) << run.out;
  EXPECT_EQ(occurrences(run.err, "[ERROR]"), 1u) << run.err;  // the damaged archive, once

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/api/v2/cars/");
  EXPECT_NE(requests[0].body.find(*car->carID()), std::string::npos) << requests[0].body;
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_TRUE(std::filesystem::exists(home.documents() / "CarObjectsArchive.ar.unreadable"));
}

}  // namespace
