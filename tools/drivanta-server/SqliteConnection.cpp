/*
 * Runs the store's SQL on one SQLite file. run() takes a prepared statement from the cache or
 * makes it, binds the parameters, steps through the rows and resets the statement for its next
 * use. Values are translated between SqlValue and SQLite's storage types on the way in and out,
 * and a refused statement becomes a StoreError with SQLite's message.
 */
#include "tools/drivanta-server/SqliteConnection.h"

#include "tools/drivanta-server/SyncSchema.h"

namespace syncstore {
namespace {

// Statements differ only in their parameters' number (one per batch size), so they are few.
constexpr std::size_t kMaxPreparedSqliteStatements = 512;

void bindSqliteValue(sqlite::Statement& statement, int index, const SqlValue& value) {
  if (auto* number = std::get_if<std::int64_t>(&value)) statement.bind(index, *number);
  else if (auto* real = std::get_if<double>(&value)) statement.bind(index, *real);
  else if (auto* text = std::get_if<std::string>(&value)) statement.bind(index, std::string_view(*text));
  else if (auto* bytes = std::get_if<Bytes>(&value)) statement.bindBlob(index, *bytes);
  else statement.bindNull(index);
}

SqlValue sqliteColumnValue(const sqlite::Statement& statement, int column) {
  // Asks for the type of this value, not of the column: SQLite can hold different types in one
  // column, so each row is looked at anew.
  switch (statement.columnType(column)) {
    case SQLITE_INTEGER: return statement.columnInteger(column);
    case SQLITE_FLOAT: return statement.columnDouble(column);
    case SQLITE_TEXT: return statement.columnText(column);
    case SQLITE_BLOB: return statement.columnBlob(column);
    default: return nullptr;
  }
}

}  // namespace

std::filesystem::path sqliteFileIn(const std::filesystem::path& dataFolder) { return dataFolder / "drivanta-server.db"; }

// SQLite keeps foreign_keys and busy_timeout per connection, so every new connection has to set
// them. The timeout lets a statement wait up to 5000 ms for another connection's lock before it
// fails.
SqliteConnection::SqliteConnection(const std::filesystem::path& file) : _db(file) {
  if (!_db.isOpen()) throw StoreError("cannot open the database " + file.string() + ": " + _db.errorMessage());
  // WAL: readers never wait for the writer; NORMAL sync is durable at each checkpoint and
  // never corrupts. Foreign keys hold the car and upload rows together.
  for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
                              "PRAGMA busy_timeout=5000"}) {
    execute(setting);
  }
}

void SqliteConnection::execute(const char* sql) {
  if (!_db.execute(sql)) throw StoreError("the database refused a statement: " + _db.errorMessage());
}

sqlite::Statement& SqliteConnection::prepared(std::string_view sql) {
  std::string key(sql);
  auto found = _statements.find(key);
  if (found != _statements.end()) return found->second;
  // Empties the whole cache when it is full, which ends any reference returned earlier. A caller
  // must be done with one statement before it asks for the next, as run() is.
  if (_statements.size() >= kMaxPreparedSqliteStatements) _statements.clear();
  auto statement = _db.prepare(key.c_str());
  if (!statement.isValid()) throw StoreError("the database refused a statement: " + _db.errorMessage());
  return _statements.emplace(std::move(key), std::move(statement)).first->second;
}

SqlRows SqliteConnection::run(std::string_view sql, const std::vector<SqlValue>& parameters) {
  sqlite::Statement& statement = prepared(sql);
  // SQLite numbers parameters from 1, the vector from 0.
  for (std::size_t i = 0; i < parameters.size(); ++i) bindSqliteValue(statement, static_cast<int>(i + 1), parameters[i]);
  SqlRows rows;
  int status;
  while ((status = statement.step()) == SQLITE_ROW) {
    SqlRow row;
    int columns = statement.columnCount();
    row.values.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) row.values.push_back(sqliteColumnValue(statement, column));
    rows.push_back(std::move(row));
  }
  // Done before the status is checked, so that a failed statement too is ready for reuse and holds
  // no lock from its cursor.
  statement.reset();
  if (status != SQLITE_DONE) throw StoreError("the database refused a statement: " + _db.errorMessage());
  return rows;
}

// IMMEDIATE: the write lock at the start, so that two writers never deadlock on an upgrade.
void SqliteConnection::begin() { execute("BEGIN IMMEDIATE"); }
// The same as begin(): SQLite allows one writer per file, so IMMEDIATE already keeps other
// exclusive transactions out.
void SqliteConnection::beginExclusive() { execute("BEGIN IMMEDIATE"); }
void SqliteConnection::commit() { execute("COMMIT"); }
// Bypasses execute() so that a failure does not throw. SQLite may have ended the transaction
// itself after an error, and an exception here would replace the one inStoreTransaction() is about
// to pass on.
void SqliteConnection::rollback() { _db.execute("ROLLBACK"); }

int SqliteConnection::schemaVersion() { return _db.userVersion(); }

void SqliteConnection::setSchemaVersion(int version) {
  // The version is the program's own number, never outside text.
  execute(("PRAGMA user_version=" + std::to_string(version)).c_str());
}

std::string SqliteConnection::schemaStatement(const char* statement) const {
  return syncschema::forEngine(statement, syncschema::Engine::Sqlite);
}

bool SqliteConnection::backupTo(const std::filesystem::path& file, std::string& error) { return _db.backupTo(file, error); }

}  // namespace syncstore
