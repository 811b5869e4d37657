// The store's connection to a PostgreSQL server (libpqxx), with its statements kept
// prepared on the server. Transactions are READ COMMITTED: the unique constraints, not
// locks, keep rows that several servers write at once from being doubled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <pqxx/connection>
#include <pqxx/transaction>

#include "tools/drivanta-server/SqlConnection.h"

namespace syncstore {

class PostgresConnection : public SqlConnection {
 public:
  // A libpq URL ("postgresql://user@host:port/database?host=/socket/folder"); StoreError
  // when the server cannot be reached.
  explicit PostgresConnection(const std::string& url);

  SqlRows run(std::string_view sql, const std::vector<SqlValue>& parameters) override;
  void begin() override;
  void beginExclusive() override;
  void commit() override;
  void rollback() override;
  int schemaVersion() override;
  void setSchemaVersion(int version) override;
  std::string schemaStatement(const char* statement) const override;
  bool isUsable() const override;

 private:
  const std::string& preparedName(std::string_view sql);

  std::unique_ptr<pqxx::connection> _connection;
  std::optional<pqxx::work> _work;
  std::unordered_map<std::string, std::string> _statementNames;
  std::size_t _nextStatement = 0;
};

// The store's statements with PostgreSQL's numbered parameters: each "?" becomes $1, $2 ...
std::string withNumberedParameters(std::string_view sql);

}  // namespace syncstore
