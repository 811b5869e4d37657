// A real drivanta-server on 127.0.0.1 (port 0) with a certificate it made, its data
// folder in a private temporary home whose settings point the client at it (server
// URL and server.ca); its database the SQLite file in the data folder or a database of
// its own on the test program's PostgreSQL.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/HttpsClient.h"
#include "storage/CarObject.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SyncServerProcess.h"
#include "tests/support/TestSupport.h"
#include "tools/drivanta-server/SqlConnection.h"

enum class StoreEngine { Sqlite, Postgresql };
// "Sqlite", "Postgresql": the names of a test's instances.
std::string engineName(const ::testing::TestParamInfo<StoreEngine>& info);
void PrintTo(StoreEngine engine, std::ostream* out);

struct ServerReply {
  int status = 0;
  std::string body;
  std::string error;  // the transport's, when there was no reply
};

// The rows of each of the server's tables, to tell what a request changed.
struct TableRows {
  std::int64_t users = 0, cars = 0, carIDs = 0, uploads = 0, replies = 0, measurements = 0;
  bool operator==(const TableRows&) const = default;
};
void PrintTo(const TableRows& rows, std::ostream* out);

class SyncServerTest : public ::testing::Test {
 protected:
  explicit SyncServerTest(StoreEngine engine = StoreEngine::Sqlite);
  ~SyncServerTest() override;
  // Skips the test where its engine cannot run here (PostgreSQL not installed).
  void SetUp() override;

  // Starts the server (again) with these extra arguments; fails the test when it does not start.
  void start(const std::vector<std::string>& extra = {});
  // Stops the server and starts it again on its port and database; fails the test when it does not start.
  void restart();
  // SIGTERM; the exit status (none when it still ran after 10 s).
  std::optional<int> stop();
  // stop(), expecting status 0 when it ran.
  void stopCleanly();
  // Another server process on the same database (the same data folder); its port.
  int startAnother();
  void signalServer(int number);
  int port() const { return _process->port(); }
  std::string baseURL() const { return _process->baseURL(); }
  std::string serverLog() const { return _process->log(); }

  // One request through the client's HTTPS client; credentials as user:password when given.
  using Headers = std::vector<std::pair<std::string, std::string>>;
  ServerReply send(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::optional<std::string>& credentials = std::nullopt, const Headers& headers = {});
  // The same to the server on the port.
  ServerReply sendTo(int port, const std::string& method, const std::string& path, const std::string& body = "",
                     const std::optional<std::string>& credentials = std::nullopt, const Headers& headers = {});
  // Makes the account through the interface; fails the test otherwise.
  void createAccount(const std::string& user, const std::string& password);
  // The server's database, opened as the server opens it.
  std::unique_ptr<syncstore::SqlConnection> database() const;
  TableRows rows() const;
  std::vector<std::string> uploadBodies() const;
  // "name value unit" of each decoded value of the PID, in upload order.
  std::vector<std::string> measurements(std::uint32_t pid) const;

  ProgramResult server(const std::vector<std::string>& args, const std::string& input = "");
  // drivanta-cli with a settings folder of its own (its cars are this process's).
  ProgramResult cli(const std::vector<std::string>& args, const std::string& input = "");

  // A car on this client, in the car store; upload files go into its folder.
  CarObjectPtr addCar(const std::string& name);
  std::filesystem::path addUploadFile(const CarObject& car, std::uint32_t pid);
  static std::string uploadText(std::uint32_t pid);

  TemporaryHome home;
  std::filesystem::path data;
  std::filesystem::path certificate;
  std::string fingerprintLine;

 private:
  // --database and the URL when the test runs on PostgreSQL, followed by extra.
  std::vector<std::string> serverArguments(const std::vector<std::string>& extra) const;

  StoreEngine _engine;
  std::string _databaseURL;  // PostgreSQL's, when the test runs on it
  std::string _skipReason;
  std::unique_ptr<SyncServerProcess> _process;
  std::vector<std::unique_ptr<SyncServerProcess>> _others;  // more servers on the same database
  int _uploadFiles = 0;
  std::optional<std::string> _bus, _certFile;
};
