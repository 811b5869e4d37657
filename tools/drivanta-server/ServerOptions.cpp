#include "tools/drivanta-server/ServerOptions.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <map>

#include "tools/drivanta-server/ServerConfigFile.h"

namespace serveroptions {
namespace {

// Options that take a value, and the switches, of each command.
struct Grammar {
  std::vector<std::string> valued;
  std::vector<std::string> switches;
  bool takesWords;  // positional arguments
};

struct Parsed {
  std::map<std::string, std::string> values;
  std::vector<std::string> switches;
  std::vector<std::string> words;
  bool has(const std::string& name) const {
    for (const auto& s : switches)
      if (s == name) return true;
    return false;
  }
};

bool contains(const std::vector<std::string>& list, const std::string& word) {
  for (const auto& item : list)
    if (item == word) return true;
  return false;
}

// The config file's settings that the command takes and its command line leaves out.
std::optional<std::string> addConfigFile(const Grammar& grammar, const std::string& file, Parsed& parsed) {
  auto read = serverconfigfile::read(file);
  if (auto* why = std::get_if<std::string>(&read)) return *why;
  for (const auto& [key, value] : std::get<std::map<std::string, std::string>>(read)) {
    if (key == "signup") {
      if (value == "no" && contains(grammar.switches, "--no-signup") && !parsed.has("--no-signup"))
        parsed.switches.push_back("--no-signup");
    } else if (contains(grammar.valued, "--" + key)) {
      parsed.values.emplace("--" + key, value);  // keeps the command line's
    }
  }
  return std::nullopt;
}

std::variant<Parsed, std::string> parseWith(const Grammar& grammar, const std::vector<std::string>& arguments,
                                            std::size_t from) {
  Parsed parsed;
  std::optional<std::string> configFile;
  for (std::size_t i = from; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--config") {
      if (i + 1 >= arguments.size()) return word + " needs a value";
      configFile = arguments[++i];
    } else if (contains(grammar.valued, word)) {
      if (i + 1 >= arguments.size()) return word + " needs a value";
      parsed.values[word] = arguments[++i];
    } else if (contains(grammar.switches, word)) {
      parsed.switches.push_back(word);
    } else if (word.rfind("--", 0) == 0 || !grammar.takesWords) {
      return "unknown argument: " + word;
    } else {
      parsed.words.push_back(word);
    }
  }
  if (configFile) {
    if (auto why = addConfigFile(grammar, *configFile, parsed)) return *why;
  }
  return parsed;
}

// --database: "sqlite" (the default) or a PostgreSQL URL, which the result holds.
std::optional<std::string> setDatabase(std::string& database, const Parsed& parsed) {
  auto found = parsed.values.find("--database");
  if (found == parsed.values.end() || found->second == "sqlite") return std::nullopt;
  const std::string& url = found->second;
  if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0) {
    return "--database takes \"sqlite\" (the database file in --data) or a postgresql:// URL";
  }
  database = url;
  return std::nullopt;
}

std::filesystem::path dataFolderOf(const Parsed& parsed) {
  auto found = parsed.values.find("--data");
  return found == parsed.values.end() ? defaultDataFolder() : std::filesystem::path(found->second);
}

// "ADDRESS:PORT" or "[IPv6]:PORT" with a numeric address.
std::optional<std::string> setListen(Serve& serve, const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return "--listen takes ADDRESS:PORT";
  std::string address = text.substr(0, colon), port = text.substr(colon + 1);
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') address = address.substr(1, address.size() - 2);
  unsigned char buffer[16];
  if (inet_pton(AF_INET, address.c_str(), buffer) != 1 && inet_pton(AF_INET6, address.c_str(), buffer) != 1) {
    return "--listen takes a numeric address (127.0.0.1, 0.0.0.0, [::1]): " + address;
  }
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) > 65535) {
    return "--listen takes a port from 0 to 65535: " + port;
  }
  serve.address = address;
  serve.port = std::stoi(port);
  return std::nullopt;
}

std::variant<Command, std::string> parseServe(const std::vector<std::string>& arguments) {
  auto parsed = parseWith(
      {{"--data", "--listen", "--certificate", "--key", "--database", "--chart-library"}, {"--no-signup"}, false},
      arguments, 0);
  if (auto* why = std::get_if<std::string>(&parsed)) return *why;
  const Parsed& p = std::get<Parsed>(parsed);
  Serve serve;
  serve.data = dataFolderOf(p);
  if (auto listen = p.values.find("--listen"); listen != p.values.end()) {
    if (auto why = setListen(serve, listen->second)) return *why;
  }
  bool certificate = p.values.count("--certificate") != 0, key = p.values.count("--key") != 0;
  if (certificate != key) return "--certificate and --key go together";
  serve.certificate = certificate ? std::filesystem::path(p.values.at("--certificate")) : serve.data / "cert.pem";
  serve.key = key ? std::filesystem::path(p.values.at("--key")) : serve.data / "key.pem";
  if (auto why = setDatabase(serve.database, p)) return *why;
  serve.signupOpen = !p.has("--no-signup");
  if (auto chart = p.values.find("--chart-library"); chart != p.values.end()) serve.chartLibrary = chart->second;
  return Command(serve);
}

}  // namespace

std::filesystem::path defaultDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::filesystem::path(data) / "drivanta-server";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "drivanta-server";
}

std::variant<Command, std::string> parse(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].rfind("--", 0) == 0) {
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) return Command(Help{});
    if (!arguments.empty() && arguments[0] == "--version") return Command(Version{});
    return parseServe(arguments);
  }
  const std::string& command = arguments[0];
  if (command == "help") return Command(Help{});
  if (command == "make-certificate") {
    auto parsed = parseWith({{"--data"}, {}, true}, arguments, 1);
    if (auto* why = std::get_if<std::string>(&parsed)) return *why;
    const Parsed& p = std::get<Parsed>(parsed);
    if (p.words.empty()) return "make-certificate needs the server's host names or addresses";
    return Command(MakeCertificate{dataFolderOf(p), p.words});
  }
  if (command == "add-user") {
    auto parsed = parseWith({{"--data", "--database", "--user", "--email"}, {}, false}, arguments, 1);
    if (auto* why = std::get_if<std::string>(&parsed)) return *why;
    const Parsed& p = std::get<Parsed>(parsed);
    auto user = p.values.find("--user");
    if (user == p.values.end() || user->second.empty()) return "add-user needs --user NAME";
    auto email = p.values.find("--email");
    AddUser add{dataFolderOf(p), {}, user->second, email == p.values.end() ? "" : email->second};
    if (auto why = setDatabase(add.database, p)) return *why;
    return Command(add);
  }
  if (command == "backup") {
    auto parsed = parseWith({{"--data"}, {}, true}, arguments, 1);
    if (auto* why = std::get_if<std::string>(&parsed)) return *why;
    const Parsed& p = std::get<Parsed>(parsed);
    if (p.words.size() != 1) return "backup needs one FILE to write";
    return Command(Backup{dataFolderOf(p), p.words[0]});
  }
  return "unknown command: " + command;
}

const char* usageText() {
  return "Usage:\n"
         "  drivanta-server [--config FILE] [--data DIR] [--listen ADDRESS:PORT]\n"
         "                  [--certificate FILE --key FILE] [--database sqlite|postgresql://...]\n"
         "                  [--no-signup] [--chart-library FILE]\n"
         "  drivanta-server make-certificate [--data DIR] NAME...\n"
         "  drivanta-server add-user [--data DIR] [--database URL] --user NAME [--email ADDRESS]\n"
         "                  (the password on standard input)\n"
         "  drivanta-server backup [--data DIR] FILE\n"
         "  drivanta-server --help | --version\n"
         "\n"
         "Serves the Drivanta sync interface over HTTPS: accounts, car lists and uploads, kept in\n"
         "DIR/drivanta-server.db (SQLite) or in a PostgreSQL database. The client's server URL is\n"
         "https://NAME:PORT/api; https://NAME:PORT/ is the web view, where an account's cars'\n"
         "recordings are charted.\n"
         "\n"
         "  --data DIR          the server's folder (default $XDG_DATA_HOME/drivanta-server)\n"
         "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8443; port 0 picks a free one);\n"
         "                      the first line on standard output is \"listening on ADDR:PORT\"\n"
         "  --certificate FILE  the certificate in PEM (default DIR/cert.pem)\n"
         "  --key FILE          its private key in PEM (default DIR/key.pem)\n"
         "  --database URL      sqlite (the default: DIR/drivanta-server.db) or a PostgreSQL URL,\n"
         "                      postgresql://USER:PASSWORD@HOST:PORT/DATABASE (libpq's form); the\n"
         "                      server makes and updates its tables, and several servers may share\n"
         "                      one database\n"
         "  --no-signup         refuse account creation; add accounts with add-user\n"
         "  --chart-library FILE  the web view's Chart.js (default\n"
         "                      /usr/share/javascript/chart.js/chart.min.js, Debian's libjs-chart.js)\n"
         "  --config FILE       read these settings from FILE, one \"key = value\" per line (data,\n"
         "                      listen, certificate, key, database, chart-library, signup = yes|no;\n"
         "                      \"#\" starts a comment); every command takes it, the command line wins\n"
         "\n"
         "make-certificate writes DIR/cert.pem and DIR/key.pem, a self-signed certificate for the\n"
         "names and addresses given, and prints its SHA-256 fingerprint. Give the clients cert.pem\n"
         "(drivanta-cli config set server.ca /path/to/cert.pem).\n"
         "backup writes an online copy of the SQLite database to FILE while the server runs\n"
         "(pg_dump does that for PostgreSQL).\n"
         "SIGTERM or SIGINT stops the server after the requests in flight.\n";
}

}  // namespace serveroptions
