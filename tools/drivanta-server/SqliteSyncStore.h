// The sync server's store in one SQLite file (WAL), made and migrated on open.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "storage/SqliteDatabase.h"
#include "tools/drivanta-server/SyncStore.h"

namespace syncstore {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SqliteSyncStore : public SyncStore {
 public:
  // Opens or makes the file and brings its tables to the newest version; StoreError
  // when it cannot, or when the file comes from a newer server.
  explicit SqliteSyncStore(const std::filesystem::path& file);

  bool addUser(const std::string& name, const std::string& passwordHash, const std::string& email) override;
  std::optional<User> userNamed(const std::string& name) override;
  AddCarsResult addCars(std::int64_t userID, const std::vector<Car>& cars) override;
  std::vector<Car> carsOf(std::int64_t userID) override;
  std::optional<std::int64_t> carOfUser(std::int64_t userID, const std::string& carID) override;
  UploadResult storeUpload(std::int64_t car, const std::string& sha256, const Bytes& body,
                           const std::vector<Reply>& replies) override;
  void addSession(const std::string& tokenHash, std::int64_t userID, std::int64_t expiresAt, std::int64_t now) override;
  std::optional<std::int64_t> sessionUser(const std::string& tokenHash, std::int64_t now) override;
  void removeSession(const std::string& tokenHash) override;
  std::string userName(std::int64_t userID) override;
  std::vector<Parameter> parametersOf(std::int64_t car) override;
  std::vector<Point> seriesOf(std::int64_t car, const std::string& name, double from, double to,
                              std::int64_t limit) override;
  std::vector<Trip> tripsOf(std::int64_t car, double maxPause) override;
  std::vector<CodeReply> codeRepliesOf(std::int64_t car) override;
  std::vector<ExportRow> exportRows(std::int64_t car, double from, double to, std::int64_t limit) override;
  bool isHealthy() override;

  // An online copy of the database (writers go on meanwhile).
  bool backupTo(const std::filesystem::path& file, std::string& error);

 private:
  void migrate();
  sqlite::Statement prepared(const char* sql);
  // Runs work in a transaction: committed when it returns true, else rolled back.
  template <typename Work>
  bool inTransaction(Work work);

  std::mutex _lock;  // one connection, one statement at a time
  sqlite::Database _db;
};

// The database file in a data folder.
std::filesystem::path sqliteFileIn(const std::filesystem::path& dataFolder);

}  // namespace syncstore
