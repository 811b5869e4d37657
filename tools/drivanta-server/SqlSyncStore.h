// The sync server's store on any SQL engine behind SqlConnection: one SQL text per query
// for every engine, the tables made and migrated on open. Safe to call from several
// threads at once (each call leases its own connection), and from several servers on one
// database: what must exist once, the unique constraints keep once.
#pragma once

#include <memory>

#include "tools/drivanta-server/ConnectionPool.h"
#include "tools/drivanta-server/SyncStore.h"

namespace syncstore {

class SqlSyncStore : public SyncStore {
 public:
  // Brings the database's tables to the newest version; StoreError when it cannot, or when
  // the database comes from a newer server.
  SqlSyncStore(ConnectionPool::Opener opener, std::size_t connections);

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

 private:
  void migrate();
  // One statement on a leased connection, outside a transaction.
  SqlRows rowsOf(std::string_view sql, const std::vector<SqlValue>& parameters);

  ConnectionPool _pool;
};

}  // namespace syncstore
