// One connection to the sync server's database, as the store uses it: SQL text with "?"
// for each parameter (the same text for every engine) and the values bound apart, never
// pasted in. Rows come back whole. A connection serves one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Bytes.h"

namespace syncstore {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Bytes>;

struct SqlRow {
  std::vector<SqlValue> values;

  bool isNull(std::size_t column) const;
  std::int64_t integer(std::size_t column) const;
  double real(std::size_t column) const;
  std::string text(std::size_t column) const;
  Bytes blob(std::size_t column) const;
};
using SqlRows = std::vector<SqlRow>;

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;

  // Runs one statement; its rows (those of a SELECT or a RETURNING). StoreError when the
  // database refuses it.
  virtual SqlRows run(std::string_view sql, const std::vector<SqlValue>& parameters) = 0;

  // A transaction that writes. The exclusive one also keeps every other connection's
  // exclusive one out until it ends (schema changes by several servers at once).
  virtual void begin() = 0;
  virtual void beginExclusive() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;

  // The schema version the database holds, read and set inside an exclusive transaction.
  virtual int schemaVersion() = 0;
  virtual void setSchemaVersion(int version) = 0;

  // The engine's words for the schema's tokens (see SyncSchema.h).
  virtual std::string schemaStatement(const char* statement) const = 0;

  // False once the connection is lost; the pool then drops it.
  virtual bool isUsable() const = 0;
};

// "(?, ?, ?), (?, ?, ?)": rows groups of columns placeholders, for a VALUES list.
std::string placeholderRows(std::size_t rows, std::size_t columns);

}  // namespace syncstore
