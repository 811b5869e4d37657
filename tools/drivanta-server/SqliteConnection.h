// The store's connection to one SQLite file (WAL), with its statements kept prepared.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include "storage/SqliteDatabase.h"
#include "tools/drivanta-server/SqlConnection.h"

namespace syncstore {

class SqliteConnection : public SqlConnection {
 public:
  // Opens or makes the file; StoreError when it cannot.
  explicit SqliteConnection(const std::filesystem::path& file);

  SqlRows run(std::string_view sql, const std::vector<SqlValue>& parameters) override;
  void begin() override;
  void beginExclusive() override;
  void commit() override;
  void rollback() override;
  int schemaVersion() override;
  void setSchemaVersion(int version) override;
  std::string schemaStatement(const char* statement) const override;
  bool isUsable() const override { return true; }

  // An online copy of the database (writers go on meanwhile).
  bool backupTo(const std::filesystem::path& file, std::string& error);

 private:
  void execute(const char* sql);
  sqlite::Statement& prepared(std::string_view sql);

  sqlite::Database _db;
  std::unordered_map<std::string, sqlite::Statement> _statements;
};

// The database file in a data folder.
std::filesystem::path sqliteFileIn(const std::filesystem::path& dataFolder);

}  // namespace syncstore
