// drivanta-server: the self-hosted sync server of the Drivanta clients.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/PasswordPrompt.h"
#include "platform/VisibleText.h"
#include "tools/drivanta-server/HttpsFrontend.h"
#include "tools/drivanta-server/PasswordHash.h"
#include "tools/drivanta-server/ServerCertificate.h"
#include "tools/drivanta-server/ServerOptions.h"
#include "tools/drivanta-server/PostgresConnection.h"
#include "tools/drivanta-server/SqlSyncStore.h"
#include "tools/drivanta-server/SqliteConnection.h"

namespace {

constexpr int kExitUsage = 2;
// One per HTTPS worker thread: no request waits for a connection. SQLite takes one writer
// at a time, so one connection is all it needs.
constexpr std::size_t kPostgresConnections = 16;

int fail(const std::string& why, int status = 1) {
  std::fprintf(stderr, "drivanta-server: %s\n", why.c_str());
  return status;
}

// The data folder, made private when it is new.
bool makeDataFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  return ::chmod(folder.c_str(), 0700) == 0;
}

// The store on the PostgreSQL database the URL names, else on the SQLite file in the data folder.
std::unique_ptr<syncstore::SqlSyncStore> openStore(const std::string& database, const std::filesystem::path& data) {
  if (!database.empty()) {
    return std::make_unique<syncstore::SqlSyncStore>(
        [database] { return std::make_unique<syncstore::PostgresConnection>(database); }, kPostgresConnections);
  }
  auto file = syncstore::sqliteFileIn(data);
  return std::make_unique<syncstore::SqlSyncStore>([file] { return std::make_unique<syncstore::SqliteConnection>(file); },
                                                   1);
}

int serveCommand(const serveroptions::Serve& options) {
  if (!makeDataFolder(options.data)) return fail("cannot make the data folder " + options.data.string());
  auto store = openStore(options.database, options.data);
  SyncPolicy policy;
  policy.signupOpen = options.signupOpen;
  SyncService service(*store, policy);
  WebView webView(*store, service, options.chartLibrary);
  return httpsfrontend::serve(options, service, webView);
}

int makeCertificateCommand(const serveroptions::MakeCertificate& options) {
  if (!makeDataFolder(options.data)) return fail("cannot make the data folder " + options.data.string());
  auto certificate = options.data / "cert.pem", key = options.data / "key.pem";
  if (auto why = servercertificate::makeSelfSigned(options.names, certificate, key)) return fail(*why);
  auto fingerprint = servercertificate::sha256Fingerprint(certificate);
  std::printf("wrote %s and %s\nSHA-256 fingerprint %s\n", certificate.c_str(), key.c_str(),
              fingerprint.value_or("unknown").c_str());
  return 0;
}

int addUserCommand(const serveroptions::AddUser& options) {
  if (!makeDataFolder(options.data)) return fail("cannot make the data folder " + options.data.string());
  auto password = readPassword("Password: ");
  if (!password || password->empty()) return fail("no password given");
  auto hash = passwordhash::hash(*password);
  if (!hash) return fail("the password could not be hashed");
  auto store = openStore(options.database, options.data);
  if (!store->addUser(options.user, *hash, options.email)) return fail("user name already in use");
  std::printf("user %s added\n", visibleText(options.user).c_str());
  return 0;
}

int backupCommand(const serveroptions::Backup& options) {
  auto database = syncstore::sqliteFileIn(options.data);
  if (!std::filesystem::exists(database)) return fail("no database in " + options.data.string());
  if (std::filesystem::exists(options.file)) return fail(options.file.string() + " exists already");
  syncstore::SqliteConnection connection(database);
  std::string error;
  if (!connection.backupTo(options.file, error)) {
    std::filesystem::remove(options.file);
    return fail("the backup failed: " + error);
  }
  std::printf("backed up to %s\n", options.file.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto parsed = serveroptions::parse(arguments);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "drivanta-server: %s\n\n%s", why->c_str(), serveroptions::usageText());
    return kExitUsage;
  }
  const auto& command = std::get<serveroptions::Command>(parsed);
  try {
    if (std::holds_alternative<serveroptions::Help>(command)) {
      std::printf("%s", serveroptions::usageText());
      return 0;
    }
    if (std::holds_alternative<serveroptions::Version>(command)) {
      std::printf("drivanta-server %s\n", DRIVANTA_VERSION);
      return 0;
    }
    if (auto* serve = std::get_if<serveroptions::Serve>(&command)) return serveCommand(*serve);
    if (auto* make = std::get_if<serveroptions::MakeCertificate>(&command)) return makeCertificateCommand(*make);
    if (auto* add = std::get_if<serveroptions::AddUser>(&command)) return addUserCommand(*add);
    return backupCommand(std::get<serveroptions::Backup>(command));
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
