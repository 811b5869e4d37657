// The command line of drivanta-server: serving (the default), make-certificate,
// add-user and backup, each with the options it takes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace serveroptions {

struct Serve {
  std::filesystem::path data;
  std::string address = "127.0.0.1";
  int port = 8443;
  std::filesystem::path certificate, key;  // default: cert.pem and key.pem in data
  bool signupOpen = true;
  std::string database;  // a postgresql:// URL; empty: the SQLite file in data
  // The web view's chart library (Debian's libjs-chart.js).
  std::filesystem::path chartLibrary = "/usr/share/javascript/chart.js/chart.min.js";
};
struct MakeCertificate {
  std::filesystem::path data;
  std::vector<std::string> names;
};
struct AddUser {
  std::filesystem::path data;
  std::string database;
  std::string user;
  std::string email;
};
struct Backup {
  std::filesystem::path data;
  std::filesystem::path file;
};
struct Help {};
struct Version {};

using Command = std::variant<Serve, MakeCertificate, AddUser, Backup, Help, Version>;

// The command, or the reason the arguments are not one (for a usage error).
std::variant<Command, std::string> parse(const std::vector<std::string>& arguments);

// $XDG_DATA_HOME/drivanta-server, else ~/.local/share/drivanta-server.
std::filesystem::path defaultDataFolder();

const char* usageText();

}  // namespace serveroptions
