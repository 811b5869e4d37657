// drivanta-cli sync, run as a user runs it, against a temporary home and the local HTTPS
// server: what it sends, what it leaves, and a car list rebuilt from the car folders.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/BuiltInServer.h"
#include "platform/Files.h"
#include "storage/CarObjectCacheManager.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/platform/NoSessionBus.h"

namespace {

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

// A car list rebuilt from the car folders: the recovered car is created again and none of
// its files is lost.
class RecoveredCarSyncTest : public CliTest {
 protected:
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
