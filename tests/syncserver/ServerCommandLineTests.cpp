// drivanta-server's own commands: usage, make-certificate, add-user with --no-signup,
// backup, and a stop on SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <regex>
#include <thread>

#include "platform/Files.h"
#include "storage/SqliteDatabase.h"
#include "tests/syncserver/PostgresTestServer.h"
#include "tests/syncserver/SyncServerFixture.h"
#include "tools/drivanta-server/PostgresConnection.h"
#include "tools/drivanta-server/SyncSchema.h"

namespace {

using ServerCommandLine = SyncServerTest;

TEST_F(ServerCommandLine, RefusesWhatItCannotDoWithAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--database", "mysql://x"}, "--database takes \"sqlite\" (the database file in --data) or a postgresql:// URL"},
      {{"--listen", "localhost:8443"}, "numeric address"},
      {{"--listen", "127.0.0.1:70000"}, "port from 0 to 65535"},
      {{"--certificate", "/tmp/c.pem"}, "--certificate and --key go together"},
      {{"--data"}, "--data needs a value"},
      {{"serve-everything"}, "unknown command"},
      {{"backup", "--data", "/nonexistent"}, "backup needs one FILE"},
      {{"make-certificate", "--data", "/nonexistent"}, "needs the server's host names"},
  };
  for (const auto& c : cases) {
    auto run = server(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
  }
  // A database that does not answer (nothing listens on port 1): no server, and why.
  auto unreachable = server({"--data", data.string(), "--listen", "127.0.0.1:0", "--database",
                             "postgresql://drivanta@127.0.0.1:1/drivanta?connect_timeout=5"});
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_NE(unreachable.err.find("cannot connect to the PostgreSQL database"), std::string::npos) << unreachable.err;
  auto help = server({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("make-certificate"), std::string::npos);
}

TEST_F(ServerCommandLine, MakeCertificatePrintsItsFingerprintNeverReplacesOneAndIsNeeded) {
  EXPECT_TRUE(std::regex_search(fingerprintLine, std::regex("SHA-256 fingerprint ([0-9A-F]{2}:){31}[0-9A-F]{2}\n")))
      << fingerprintLine;
  EXPECT_EQ(std::filesystem::status(data / "key.pem").permissions() & std::filesystem::perms::group_all,
            std::filesystem::perms::none);
  auto again = server({"make-certificate", "--data", data.string(), "127.0.0.1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  auto without = server({"--data", (home.root() / "no-certificate").string(), "--listen", "127.0.0.1:0"});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("make-certificate"), std::string::npos) << without.err;
}

TEST_F(ServerCommandLine, NoSignupLeavesAccountsToAddUser) {
  start({"--no-signup"});
  auto refused = send("POST", "/v2/accounts/", R"([{"username":"ann","password":"pw-ann"}])");
  EXPECT_EQ(refused.status, 403);
  EXPECT_NE(refused.body.find("account creation is closed"), std::string::npos) << refused.body;
  EXPECT_EQ(rows().users, 0);

  // While the server runs: the same database file, another process.
  auto added = server({"add-user", "--data", data.string(), "--user", "ann"}, "pw-ann\n");
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(send("GET", "/v2/cars/", "", "ann:pw-ann").status, 200);
  auto twice = server({"add-user", "--data", data.string(), "--user", "ann"}, "other\n");
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("user name already in use"), std::string::npos);
}

// The config file holds the same settings as the options; the command line wins.
TEST_F(ServerCommandLine, AConfigFileSetsWhatTheCommandLineLeavesOut) {
  auto writeConfig = [&](const std::string& name, const std::string& text) {
    auto file = home.root() / name;
    EXPECT_TRUE(writeFileAtomically(file, text));
    return file.string();
  };
  auto closed = writeConfig("closed.conf", "# a home server\n\n  listen = 127.0.0.1:1  \nsignup = no\n");
  start({"--config", closed});  // start's own --listen 127.0.0.1:0 wins over the file's port
  EXPECT_EQ(send("POST", "/v2/accounts/", R"([{"username":"ann","password":"pw-ann"}])").status, 403);
  stopCleanly();

  struct Case {
    std::string text, says;
  };
  const Case cases[] = {
      {"data = /srv\nport = 80\n", "bad.conf line 2: unknown key \"port\""},
      {"listen\n", "bad.conf line 1: expected key = value"},
      {"signup = maybe\n", "signup takes yes or no"},
      {"key =\n", "key needs a value"},
      {"listen = localhost:8443\n", "numeric address"},
  };
  for (const auto& c : cases) {
    auto run = server({"--config", writeConfig("bad.conf", c.text)});
    EXPECT_EQ(run.status, 2) << c.text;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  auto missing = server({"backup", "--config", (home.root() / "none.conf").string(), "out.db"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read the config file"), std::string::npos) << missing.err;
}

TEST_F(ServerCommandLine, BackupCopiesTheDatabaseWhileItServes) {
  createAccount("ann", "pw-ann");
  auto file = home.root() / "backup.db";
  auto backup = server({"backup", "--data", data.string(), file.string()});
  ASSERT_EQ(backup.status, 0) << backup.err;
  sqlite::Database copy(file);
  auto query = copy.prepare("SELECT name FROM users");
  ASSERT_TRUE(query.isValid());
  ASSERT_EQ(query.step(), SQLITE_ROW);
  EXPECT_EQ(query.columnText(0), "ann");
  EXPECT_EQ(server({"backup", "--data", data.string(), file.string()}).status, 1);  // never over a file
}

// The config file's database and chart-library keys, for add-user and for the server.
TEST_F(ServerCommandLine, AConfigFileNamesThePostgresqlDatabaseAndTheChartLibrary) {
  std::string whyNot;
  auto* postgres = PostgresTestServer::shared(whyNot);
  if (!postgres) GTEST_SKIP() << "PostgreSQL cannot start here: " << whyNot;
  const auto library = home.root() / "my-chart.js";
  ASSERT_TRUE(writeFileAtomically(library, "window.MyChart = 1;\n"));
  const auto config = home.root() / "server.conf";
  ASSERT_TRUE(writeFileAtomically(config, "database = " + postgres->newDatabaseURL() + "\nchart-library = " +
                                              library.string() + "\n"));
  auto added = server({"add-user", "--config", config.string(), "--data", data.string(), "--user", "ann"}, "pw-ann\n");
  ASSERT_EQ(added.status, 0) << added.err;
  start({"--config", config.string()});
  EXPECT_EQ(send("GET", "/v2/cars/", "", "ann:pw-ann").status, 200) << "the account is in PostgreSQL";
  EXPECT_EQ(rows().users, 0) << "and not in the SQLite file";
  httplib::SSLClient web("127.0.0.1", port());
  web.set_ca_cert_path(certificate.c_str());
  web.enable_server_certificate_verification(true);
  auto chart = web.Get("/static/chart.js");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->body, "window.MyChart = 1;\n");
}

// Two servers started at the same moment on a new PostgreSQL database: one makes the tables,
// the other waits for it and finds them made.
TEST_F(ServerCommandLine, TwoServersStartingAtOnceOnANewPostgresqlDatabaseMakeItOnce) {
  std::string whyNot;
  auto* postgres = PostgresTestServer::shared(whyNot);
  if (!postgres) GTEST_SKIP() << "PostgreSQL cannot start here: " << whyNot;
  const std::string url = postgres->newDatabaseURL();
  std::vector<std::unique_ptr<ChildProcess>> servers;
  for (int i = 0; i < 2; ++i) {
    auto output = home.root() / ("together-" + std::to_string(i));
    std::filesystem::create_directories(output);
    servers.push_back(std::make_unique<ChildProcess>(
        SyncServerProcess::binary(),
        std::vector<std::string>{"--data", data.string(), "--listen", "127.0.0.1:0", "--database", url}, output));
  }
  for (auto& started : servers) {
    for (int turn = 0; turn < 1000 && started->standardOutput().rfind("listening on", 0) != 0; ++turn) {
      if (started->wait(std::chrono::milliseconds(10))) break;
    }
    EXPECT_EQ(started->standardOutput().rfind("listening on", 0), 0u) << started->standardError();
    started->signal(SIGTERM);
    EXPECT_EQ(started->wait(std::chrono::seconds(10)), 0) << started->standardError();
  }
  syncstore::PostgresConnection database(url);
  auto versions = database.run("SELECT version FROM schema_version", {});
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].integer(0), syncschema::migrations().back().version);
}

// An upload half sent when SIGTERM comes is still read, stored and answered.
TEST_F(ServerCommandLine, SigtermLetsTheRequestInFlightFinish) {
  createAccount("ann", "pw-ann");
  ASSERT_EQ(send("POST", "/v2/cars/", R"([{"car_id":"golf"}])", "ann:pw-ann").status, 201);
  const std::string body = uploadText(12);
  ::signal(SIGPIPE, SIG_IGN);  // a server that drops the request fails the test, not the test program
  std::promise<void> halfSent, goOn;
  auto halfSentDone = halfSent.get_future();
  auto goOnAsked = goOn.get_future().share();
  int status = 0;
  std::thread client([&] {
    httplib::SSLClient http("127.0.0.1", port());
    http.set_ca_cert_path(certificate.c_str());
    http.enable_server_certificate_verification(true);
    http.set_basic_auth("ann", "pw-ann");
    std::size_t half = body.size() / 2;
    auto reply = http.Post(
        "/api/v2/cars/golf/responses/", body.size(),
        [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset == 0) {
            sink.write(body.data(), half);
            halfSent.set_value();
            goOnAsked.wait_for(std::chrono::seconds(10));
            return true;
          }
          sink.write(body.data() + offset, body.size() - offset);
          return true;
        },
        "application/json");
    if (reply) status = reply->status;
  });
  ASSERT_EQ(halfSentDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  signalServer(SIGTERM);
  for (int turn = 0; turn < 1000 && serverLog().find("stopping") == std::string::npos; ++turn) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(serverLog().find("stopping"), std::string::npos);
  goOn.set_value();
  client.join();
  EXPECT_EQ(status, 201) << serverLog();
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(uploadBodies(), std::vector<std::string>{body});
  EXPECT_NE(serverLog().find(" stopped\n"), std::string::npos) << serverLog();  // not "stopped with requests unfinished"
}

// A client that connects and then sends nothing is dropped after the read time-out.
TEST_F(ServerCommandLine, ASilentClientIsDropped) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port()));
  ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  pollfd closed{socket, POLLIN, 0};
  ASSERT_EQ(::poll(&closed, 1, 30000), 1);
  char byte;
  EXPECT_EQ(::read(socket, &byte, 1), 0);
  ::close(socket);
  EXPECT_EQ(send("GET", "/health").status, 200);
}

}  // namespace
