#include "tests/syncserver/PostgresTestServer.h"

#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include <pqxx/connection>
#include <pqxx/nontransaction>

#include "tests/support/ChildProcess.h"

namespace {

const std::filesystem::path kPostgresBinaries = "/usr/lib/postgresql/15/bin";
constexpr const char* kPostgresTestUser = "nobody";

// The program line that runs a PostgreSQL program as the unprivileged user when we are root.
std::vector<std::string> asPostgresUser(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), (kPostgresBinaries / program).string());
  if (::geteuid() != 0) return args;
  std::vector<std::string> line{"/usr/bin/setpriv", "--reuid", kPostgresTestUser, "--regid", "nogroup",
                                "--clear-groups", "--"};
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

std::unique_ptr<ChildProcess> spawnLine(const std::vector<std::string>& line, const std::filesystem::path& output) {
  return std::make_unique<ChildProcess>(line[0], std::vector<std::string>(line.begin() + 1, line.end()), output);
}

}  // namespace

PostgresTestServer* PostgresTestServer::shared(std::string& whyNot) {
  static std::string failure;
  static std::unique_ptr<PostgresTestServer> server = [] {
    std::unique_ptr<PostgresTestServer> made(new PostgresTestServer());
    if (auto why = made->start()) {
      failure = *why;
      made.reset();
    }
    return made;
  }();
  whyNot = failure;
  return server.get();
}

std::optional<std::string> PostgresTestServer::start() {
  if (!std::filesystem::exists(kPostgresBinaries / "initdb")) {
    return "PostgreSQL 15 is not installed (" + (kPostgresBinaries / "initdb").string() + "; apt-get install postgresql-15)";
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "drivanta-pg.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return "cannot make a temporary folder";
  _folder = pattern;
  if (::geteuid() == 0) {
    struct passwd* user = ::getpwnam(kPostgresTestUser);
    if (!user || ::chown(_folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
      return std::string("cannot hand the folder to the user ") + kPostgresTestUser;
    }
  }
  const auto data = _folder / "data";
  const auto logs = _folder / "logs";
  std::filesystem::create_directories(logs);
  // No sync to disk: a test's database need not survive a crash.
  auto initdb = spawnLine(asPostgresUser("initdb", {"-D", data.string(), "-U", "drivanta", "--auth=trust", "-N",
                                                    "-E", "UTF8", "--locale=C"}),
                          logs);
  auto status = initdb->wait(std::chrono::seconds(60));
  if (status != 0) return "initdb failed: " + initdb->standardError();
  _postgres = spawnLine(asPostgresUser("postgres", {"-D", data.string(), "-k", _folder.string(), "-c",
                                                    "listen_addresses=", "-c", "fsync=off", "-c",
                                                    "synchronous_commit=off", "-c", "full_page_writes=off"}),
                        logs);
  for (int turn = 0; turn < 500; ++turn) {
    try {
      pqxx::connection probe(urlOf("postgres"));
      return std::nullopt;
    } catch (const std::exception&) {
    }
    if (_postgres->wait(std::chrono::milliseconds(20))) return "postgres stopped: " + _postgres->standardError();
  }
  return "postgres did not answer within 10 s: " + _postgres->standardError();
}

PostgresTestServer::~PostgresTestServer() {
  if (_postgres) {
    _postgres->signal(SIGINT);  // the fast shutdown
    _postgres->wait(std::chrono::seconds(10));
    _postgres.reset();
  }
  std::error_code ignored;
  if (!_folder.empty()) std::filesystem::remove_all(_folder, ignored);
}

std::string PostgresTestServer::urlOf(const std::string& database) const {
  return "postgresql://drivanta@/" + database + "?host=" + _folder.string();
}

std::string PostgresTestServer::newDatabaseURL() {
  std::string name = "drivanta_test_" + std::to_string(++_databases);
  pqxx::connection admin(urlOf("postgres"));
  pqxx::nontransaction statement(admin);
  statement.exec("CREATE DATABASE " + name);  // our own counter, never outside text
  return urlOf(name);
}
