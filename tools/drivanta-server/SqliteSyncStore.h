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
