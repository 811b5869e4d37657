// A private PostgreSQL 15 for the server's tests: initdb and postgres from Debian's
// postgresql-15 in a temporary folder, reached only through a socket in that folder, run
// as an unprivileged user when the tests run as root (postgres refuses root). One per
// test program, started when a test first needs it and stopped at the program's end.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class ChildProcess;

class PostgresTestServer {
 public:
  // The program's server; none, with the reason in whyNot, where it cannot start.
  static PostgresTestServer* shared(std::string& whyNot);
  ~PostgresTestServer();

  // The URL of a new, empty database of its own (each test gets one).
  std::string newDatabaseURL();

 private:
  PostgresTestServer() = default;
  std::optional<std::string> start();
  std::string urlOf(const std::string& database) const;

  std::filesystem::path _folder;
  std::unique_ptr<ChildProcess> _postgres;
  int _databases = 0;
};
