// drivanta-cli account, sync and download-cars, run as a user runs them, against
// a temporary home and the local HTTPS server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/BuiltInServer.h"
#include "platform/Files.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ReplyHistory.h"
#include "storage/SqliteDatabase.h"
#include "tests/server/ServerTestFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Elm327Simulator.h"

namespace {

class CliTest : public ServerTest {
 protected:
  // The program must never reach the user's real keyring: no session bus for it.
  CliTest() {
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) _bus = bus;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ~CliTest() override {
    if (_bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", _bus->c_str(), 1);
  }
  std::optional<std::string> _bus;

  ProgramResult cli(const std::vector<std::string>& args, const std::string& input = "") {
    return runProgram(DRIVANTA_CLI_PROGRAM, args, home.root(), input);
  }
  std::string serverOption() const { return server.baseURL(); }
  std::unique_ptr<ChildProcess> startCli(const std::vector<std::string>& args, const std::string& input = "") {
    return std::make_unique<ChildProcess>(DRIVANTA_CLI_PROGRAM, args, home.root(), input);
  }
  std::string settingsText() const {
    auto bytes = readFile(home.root() / "config" / "Drivanta" / "settings.json");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
  std::string fileText(const std::filesystem::path& path) const {
    auto bytes = readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(missing)";
  }
};

// A web proxy on loopback that only takes note: a program sent to it (https_proxy) asks it to
// CONNECT to the server it means, so the server is known without a name look-up or a
// connection anywhere else. The request is read within a few seconds, then dropped.
class ProxyWitness {
 public:
  ProxyWitness() {
    _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_socket, 1) != 0 ||
        ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback port for the proxy witness");
    }
    _port = ntohs(address.sin_port);
    _listener = std::thread([this] { takeOneRequest(); });
  }
  ~ProxyWitness() {
    if (_listener.joinable()) _listener.join();
    ::close(_socket);
  }
  int port() const { return _port; }
  // What the program asked; waits for the listener to end.
  std::string request() {
    if (_listener.joinable()) _listener.join();
    return _request;
  }

 private:
  void takeOneRequest() {
    pollfd waiting{_socket, POLLIN, 0};
    if (::poll(&waiting, 1, 30000) != 1) return;
    int client = ::accept4(_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    for (int turns = 0; turns < 50 && _request.find("\r\n\r\n") == std::string::npos; ++turns) {
      pollfd readable{client, POLLIN, 0};
      if (::poll(&readable, 1, 100) != 1) continue;
      char buffer[512];
      ssize_t count = ::read(client, buffer, sizeof buffer);
      if (count <= 0) break;
      _request.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(client);
  }

  int _socket = -1;
  int _port = 0;
  std::string _request;
  std::thread _listener;
};

// Sets an environment variable for the scope; the earlier value comes back after it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : _name(name) {
    if (const char* before = std::getenv(name)) _before = before;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (_before) ::setenv(_name, _before->c_str(), 1);
    else ::unsetenv(_name);
  }

 private:
  const char* _name;
  std::optional<std::string> _before;
};

ScriptedReply hangingReply() {
  ScriptedReply reply = ScriptedReply::json(201, "{}");
  reply.delay = std::chrono::seconds(60);
  return reply;
}

TEST_F(CliTest, SyncWithoutAnAccountSendsNothing) {
  addCar("Golf", true);
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  auto run = cli({"sync", "--server", serverOption()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("You must configure a Quenmarsh account in order to upload your saved data."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CliTest, SyncWithoutAServerSettingUsesTheBuiltInServer) {
  auto car = addCar("Golf", true);
  auto file = addUploadFile(*car, uploadText(1));
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  ASSERT_EQ(cli({"config", "unset", "server"}).status, 0);

  ProxyWitness proxy;
  std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.port());
  ScopedEnvironment https("https_proxy", proxyURL.c_str()), upperHttps("HTTPS_PROXY", nullptr),
      none("no_proxy", nullptr), upperNone("NO_PROXY", nullptr), all("all_proxy", nullptr), upperAll("ALL_PROXY", nullptr);
  auto run = cli({"sync"});
  EXPECT_EQ(run.status, 1) << run.err;  // the witness takes nothing
  EXPECT_EQ(run.err.find("You must configure"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("synchronised 0 of 1 cars: cannot reach the server"), std::string::npos) << run.out;

  std::string builtIn = builtInAPIBaseURL();
  std::string host = builtIn.substr(builtIn.find("://") + 3);
  host = host.substr(0, host.find_first_of(":/"));
  EXPECT_EQ(proxy.request().rfind("CONNECT " + host + ":443 ", 0), 0u) << proxy.request();
  EXPECT_EQ(fileText(file), uploadText(1));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CliTest, AccountThenSyncCreatesUploadsAndReportsWhatIsLeft) {
  auto known = addCar("Golf", true);
  auto fresh = addCar("Polo", false);
  addUploadFile(*known, uploadText(1));
  addUploadFile(*known, uploadText(2));
  auto refusedFile = addUploadFile(*fresh, uploadText(3));
  CarObjectCacheManager::defaultCacheManager().persistArchive();

  auto stored = cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\r\n");
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(stored.err.find("cli-pass-123"), std::string::npos);

  // Creation, then Golf's two files, then Polo's file, which the server refuses.
  server.enqueue(ScriptedReply::json(201, "{}"));
  server.enqueue(ScriptedReply::json(201, "{}"));
  server.enqueue(ScriptedReply::json(201, "{}"));
  server.enqueue(ScriptedReply::json(500, "{}"));
  auto run = cli({"sync", "--server", serverOption()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Uploading Golf 1/2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Uploading Golf 2/2"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("synchronised 1 of 2 cars: the server refused an upload file (500 internal server error); left: Polo (1 upload file waiting)"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::exists(refusedFile));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].target, "/api/v2/cars/");
  EXPECT_EQ(requests[1].header("Authorization"), "Basic Y2xpLXVzZXI6Y2xpLXBhc3MtMTIz");
  for (const std::string& text : {run.out, run.err}) EXPECT_EQ(text.find("cli-pass-123"), std::string::npos);

  // The archive now knows Polo is on the server; a second run sends the file and ends clean.
  auto again = cli({"sync", "--server", serverOption()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("synchronised 2 of 2 cars"), std::string::npos) << again.out;
  EXPECT_FALSE(std::filesystem::exists(refusedFile));
}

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

// Two syncs at once (two programs): the second waits for the first, and each file is sent once.
TEST_F(CliTest, TwoSyncsAtOnceSendEachFileOnce) {
  auto known = addCar("Golf", true);
  for (std::uint32_t pid = 1; pid <= 3; ++pid) addUploadFile(*known, uploadText(pid));
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  server.setScript([](const RecordedRequest&) {
    ScriptedReply reply = ScriptedReply::json(201, "{}");
    reply.delay = std::chrono::milliseconds(300);
    return reply;
  });
  auto first = startCli({"sync", "--server", serverOption()});
  ASSERT_TRUE(server.waitForRequests(1));
  auto second = startCli({"sync", "--server", serverOption()});
  EXPECT_EQ(first->wait(std::chrono::seconds(30)), 0) << first->standardError();
  EXPECT_EQ(second->wait(std::chrono::seconds(30)), 0) << second->standardError();
  EXPECT_NE(second->standardError().find("another program is synchronising with the server; waiting"),
            std::string::npos)
      << second->standardError();
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_NE(second->standardOutput().find("synchronised 1 of 1 cars"), std::string::npos) << second->standardOutput();
}

TEST_F(CliTest, ADeeplyNestedReplyIsRefusedWithAMessage) {
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  server.enqueue(ScriptedReply::json(200, "{\"error\":" + std::string(500000, '[') + std::string(500000, ']') + "}"));
  auto list = cli({"download-cars", "--server", serverOption(), "--verbose"});
  EXPECT_EQ(list.status, 1) << list.err.substr(0, 2000);
  EXPECT_NE(list.err.find("The server's reply is refused: nested deeper than"), std::string::npos)
      << list.err.substr(0, 2000);
}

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

// --server is for one run: even a killed run leaves the settings as they were, and
// the next plain run goes to the settings' server.
TEST_F(CliTest, OneOffServerNeverReachesTheSettings) {
  auto car = addCar("Golf", true);
  auto file = addUploadFile(*car, uploadText(1));
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);
  switchNetworkOff();  // the settings' own server is not this one
  auto settings = settingsText();
  ASSERT_EQ(settings.find(serverOption()), std::string::npos);

  server.enqueue(hangingReply());
  auto killed = startCli({"sync", "--server", serverOption()});
  ASSERT_TRUE(server.waitForRequests(1));
  killed->signal(SIGKILL);
  ASSERT_TRUE(killed->wait(std::chrono::seconds(20)));
  EXPECT_EQ(settingsText(), settings);

  auto plain = cli({"sync"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.out.find("synchronised 0 of 1 cars: cannot reach the server: "), std::string::npos) << plain.out;
  EXPECT_EQ(server.requestCount(), 1u) << "the plain run went to the settings' server";
  EXPECT_EQ(fileText(file), uploadText(1));

  auto ended = cli({"sync", "--server", serverOption()});
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(settingsText(), settings);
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

// What was recorded stays exportable after its upload files went to the server, for the
// days kept: record against the simulator, sync against this server, export.
TEST_F(CliTest, RecordedRepliesStayExportableAfterSyncForTheDaysKept) {
  const std::string header = "time,pid,name,value,unit,latitude,longitude\r\n";
  Elm327Simulator simulator;
  auto added = cli({"cars", "add", "--name", "Logger"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string car = added.out.substr(0, 36);
  auto record = [&](const char* seconds) {
    auto recorded = cli({"record", "--car", car, "--host", simulator.host(), "--port",
                         std::to_string(simulator.port()), "--seconds", seconds});
    ASSERT_EQ(recorded.status, 0) << recorded.err.substr(0, 4000);
    ASSERT_FALSE(carfolder::uploadFilesForCarID(car).empty());
  };
  auto exported = [&] {
    auto result = cli({"export", "--car", car, "--csv"});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  auto sync = [&] {
    auto synced = cli({"sync", "--server", serverOption()});
    ASSERT_EQ(synced.status, 0) << synced.out << synced.err;
    EXPECT_TRUE(carfolder::uploadFilesForCarID(car).empty()) << "the upload files are deleted as before";
  };
  ASSERT_EQ(cli({"account", "set", "--user", "cli-user"}, "cli-pass-123\n").status, 0);

  record("8");
  const std::string recorded = exported();
  std::vector<std::string> times;
  std::istringstream lines(recorded);
  for (std::string line; std::getline(lines, line);) times.push_back(line.substr(0, line.find(',')));
  ASSERT_GT(times.size(), 100u) << recorded.substr(0, 2000);
  EXPECT_TRUE(std::is_sorted(times.begin() + 1, times.end()));
  sync();
  EXPECT_EQ(exported(), recorded);

  // Two days on (the upload moves back in the history file): kept for 3 days, not for 1.
  {
    sqlite::Database history(home.documents() / ReplyHistory::kFileName);
    ASSERT_TRUE(history.execute("UPDATE replies SET uploaded_at = uploaded_at - 2 * 86400")) << history.errorMessage();
  }
  ASSERT_EQ(cli({"config", "set", "history.days", "3"}).status, 0);
  EXPECT_EQ(exported(), recorded);
  ASSERT_EQ(cli({"config", "set", "history.days", "1"}).status, 0);
  EXPECT_EQ(exported(), header);

  // 0 keeps nothing once uploaded; what waits for the server is still there.
  ASSERT_EQ(cli({"config", "set", "history.days", "0"}).status, 0);
  EXPECT_NE(cli({"config"}).out.find("history.days 0\n"), std::string::npos);
  record("7");
  EXPECT_NE(exported(), header);
  sync();
  EXPECT_EQ(exported(), header);
}

}  // namespace
