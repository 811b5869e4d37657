// A real drivanta-server for one test, as its users run it: a data folder with a
// certificate the server made for 127.0.0.1, on a free loopback port, and started
// again on the same data after a stop (a restart keeps every account and upload).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

class SyncServerProcess {
 public:
  // Makes the certificate in data; the server's programs run in workingFolder.
  SyncServerProcess(std::filesystem::path data, std::filesystem::path workingFolder);
  ~SyncServerProcess();
  SyncServerProcess(const SyncServerProcess&) = delete;
  SyncServerProcess& operator=(const SyncServerProcess&) = delete;

  // Starts the server (stopping a running one first) on --data and a free port, with extra
  // arguments; the server's own words when it does not come up.
  std::optional<std::string> start(const std::vector<std::string>& extra = {});
  // Stops the server and starts it again on the same port with the extra arguments of the
  // last start, as a reboot of its machine would.
  std::optional<std::string> restart();
  // SIGTERM; the exit status, none when it was not running or still ran after 10 s.
  std::optional<int> stop();
  void signal(int number);

  int port() const { return _port; }
  std::string baseURL() const;  // "https://127.0.0.1:PORT/api"
  std::string log() const;      // standard error of every run so far
  const std::filesystem::path& data() const { return _data; }
  std::filesystem::path certificate() const { return _data / "cert.pem"; }
  std::filesystem::path database() const { return _data / "drivanta-server.db"; }
  // What make-certificate printed (its fingerprint line).
  const ProgramResult& certificateMade() const { return _certificateMade; }

  // One of the server's other commands (add-user, backup, ...).
  ProgramResult run(const std::vector<std::string>& args, const std::string& input = "") const;
  static std::filesystem::path binary();  // toolsFolder()/drivanta-server/drivanta-server

 private:
  std::optional<std::string> launch(const std::vector<std::string>& extra);

  std::filesystem::path _data, _workingFolder;
  ProgramResult _certificateMade;
  std::unique_ptr<ChildProcess> _process;
  std::vector<std::string> _extra;  // of the last start
  int _port = 0;
  std::string _log;  // of the runs that ended
};
