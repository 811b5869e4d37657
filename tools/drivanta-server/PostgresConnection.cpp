#include "tools/drivanta-server/PostgresConnection.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <pqxx/binarystring>
#include <pqxx/nontransaction>
#include <pqxx/result>
#include <pqxx/row>

#include "tools/drivanta-server/SyncSchema.h"

namespace syncstore {
namespace {

constexpr std::size_t kMaxPreparedPostgresStatements = 512;
// Any constant of the program's own: the lock that schema changes take.
constexpr std::int64_t kPostgresSchemaLockKey = 0x44524956;  // "DRIV"

// PostgreSQL's type numbers (pg_type.oid) of the columns the store reads.
constexpr pqxx::oid kPostgresByteaType = 17, kPostgresInt8Type = 20, kPostgresInt2Type = 21, kPostgresInt4Type = 23,
                    kPostgresFloat4Type = 700, kPostgresFloat8Type = 701;

std::string postgresText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;  // the shortest text that reads back the same
  return std::string(text, end);
}

std::string postgresHexBytes(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text = "\\x";
  text.reserve(2 + bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

// Parameters go as text, each in the form PostgreSQL reads for the column's type.
std::optional<std::string> postgresParameter(const SqlValue& value) {
  if (auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (auto* real = std::get_if<double>(&value)) return postgresText(*real);
  if (auto* text = std::get_if<std::string>(&value)) return *text;
  if (auto* bytes = std::get_if<Bytes>(&value)) return postgresHexBytes(*bytes);
  return std::nullopt;
}

SqlValue postgresFieldValue(const pqxx::field& field, pqxx::oid type) {
  if (field.is_null()) return nullptr;
  switch (type) {
    case kPostgresInt2Type:
    case kPostgresInt4Type:
    case kPostgresInt8Type: {
      std::int64_t number = 0;
      std::from_chars(field.c_str(), field.c_str() + field.size(), number);
      return number;
    }
    case kPostgresFloat4Type:
    case kPostgresFloat8Type: return std::strtod(field.c_str(), nullptr);
    case kPostgresByteaType: {
      pqxx::binarystring bytes(field);
      return Bytes(bytes.data(), bytes.data() + bytes.size());
    }
    default: return std::string(field.c_str(), field.size());
  }
}

template <typename Transaction>
SqlRows runPostgresPrepared(Transaction& transaction, const std::string& name, const std::vector<SqlValue>& parameters) {
  std::vector<std::optional<std::string>> texts;
  texts.reserve(parameters.size());
  std::vector<const char*> pointers;
  pointers.reserve(parameters.size());
  for (const auto& parameter : parameters) {
    texts.push_back(postgresParameter(parameter));
    pointers.push_back(texts.back() ? texts.back()->c_str() : nullptr);
  }
  pqxx::result result = transaction.exec_prepared(name, pqxx::prepare::make_dynamic_params(pointers));
  SqlRows rows;
  rows.reserve(result.size());
  const auto columns = result.columns();
  std::vector<pqxx::oid> types;
  for (pqxx::row_size_type column = 0; column < columns; ++column) types.push_back(result.column_type(column));
  for (const auto& resultRow : result) {
    SqlRow row;
    row.values.reserve(columns);
    for (pqxx::row_size_type column = 0; column < columns; ++column) {
      row.values.push_back(postgresFieldValue(resultRow[column], types[column]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::string withNumberedParameters(std::string_view sql) {
  std::string text;
  text.reserve(sql.size() + sql.size() / 4);
  std::size_t number = 0;
  bool quoted = false;
  for (char c : sql) {
    if (c == '\'') quoted = !quoted;
    if (c == '?' && !quoted) text += "$" + std::to_string(++number);
    else text += c;
  }
  return text;
}

PostgresConnection::PostgresConnection(const std::string& url) {
  try {
    _connection = std::make_unique<pqxx::connection>(url);
  } catch (const std::exception& error) {
    throw StoreError(std::string("cannot connect to the PostgreSQL database: ") + error.what());
  }
}

const std::string& PostgresConnection::preparedName(std::string_view sql) {
  std::string key(sql);
  auto found = _statementNames.find(key);
  if (found != _statementNames.end()) return found->second;
  if (_statementNames.size() >= kMaxPreparedPostgresStatements) {
    for (const auto& entry : _statementNames) _connection->unprepare(entry.second);
    _statementNames.clear();
  }
  std::string name = "drivanta_" + std::to_string(_nextStatement++);
  _connection->prepare(name, withNumberedParameters(sql));
  return _statementNames.emplace(std::move(key), std::move(name)).first->second;
}

SqlRows PostgresConnection::run(std::string_view sql, const std::vector<SqlValue>& parameters) {
  try {
    const std::string& name = preparedName(sql);
    if (_work) return runPostgresPrepared(*_work, name, parameters);
    pqxx::nontransaction single(*_connection);
    return runPostgresPrepared(single, name, parameters);
  } catch (const pqxx::failure& error) {
    throw StoreError(std::string("the database refused a statement: ") + error.what());
  }
}

void PostgresConnection::begin() {
  try {
    _work.emplace(*_connection);
  } catch (const pqxx::failure& error) {
    throw StoreError(std::string("cannot begin a transaction: ") + error.what());
  }
}

void PostgresConnection::beginExclusive() {
  begin();
  run("SELECT pg_advisory_xact_lock(?)", {kPostgresSchemaLockKey});
}

void PostgresConnection::commit() {
  try {
    _work->commit();
    _work.reset();
  } catch (const pqxx::failure& error) {
    _work.reset();
    throw StoreError(std::string("cannot commit: ") + error.what());
  }
}

void PostgresConnection::rollback() {
  if (!_work) return;
  try {
    _work->abort();
  } catch (const pqxx::failure&) {
    // A lost connection has rolled back by itself.
  }
  _work.reset();
}

int PostgresConnection::schemaVersion() {
  run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {});
  auto rows = run("SELECT MAX(version) FROM schema_version", {});
  return rows.empty() || rows[0].isNull(0) ? 0 : static_cast<int>(rows[0].integer(0));
}

void PostgresConnection::setSchemaVersion(int version) {
  run("DELETE FROM schema_version", {});
  run("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{version}});
}

std::string PostgresConnection::schemaStatement(const char* statement) const {
  return syncschema::forEngine(statement, syncschema::Engine::Postgresql);
}

bool PostgresConnection::isUsable() const { return _connection && _connection->is_open(); }

}  // namespace syncstore
